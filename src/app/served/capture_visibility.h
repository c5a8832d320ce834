#pragma once
// Which windows set_window_capture_visibility touches. A bar that asks to be
// visible lifts the exclusion from itself only; a bar that asks to be hidden
// excludes itself and both bars; `main` is never touched.
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::app {

struct ExclusionStep {
  std::string label;
  bool exclude = false;
  bool operator==(const ExclusionStep&) const = default;
};

std::vector<ExclusionStep> capture_visibility_steps(std::string_view calling_label, bool visible);

}  // namespace tavlet::app
