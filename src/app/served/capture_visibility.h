#pragma once
// Which windows set_window_capture_visibility touches. A bar that asks to be
// visible lifts the exclusion from itself only; a bar that asks to be hidden
// excludes itself and both bars; `main` is never touched.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"

namespace tavlet::app {

struct ExclusionStep {
  std::string label;
  bool exclude = false;
  bool operator==(const ExclusionStep&) const = default;
};

std::vector<ExclusionStep> capture_visibility_steps(std::string_view calling_label, bool visible);

// Applies the steps through `apply` (the capture-exclusion hook of the setup
// step), skipping windows the host does not have. GUI thread.
using ApplyExclusion = std::function<void(AppHandle&, std::string_view label, bool exclude)>;
void apply_capture_visibility(AppHandle& app, const ApplyExclusion& apply, std::string_view calling_label,
                              bool visible);

}  // namespace tavlet::app
