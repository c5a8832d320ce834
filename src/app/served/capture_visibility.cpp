/*
 * Turns a bar's visibility request into capture-exclusion steps and applies them through the setup
 * step's hook, window by window.
 */
#include "app/served/capture_visibility.h"

namespace tavlet::app {

std::vector<ExclusionStep> capture_visibility_steps(std::string_view calling_label, bool visible) {
  // A request from main yields no steps, so main's exclusion is never changed here.
  if (calling_label == "main") return {};
  std::vector<ExclusionStep> steps{{std::string(calling_label), !visible}};
  if (!visible) {
    steps.push_back({"overlay", true});
    steps.push_back({"recording_border", true});
  }
  return steps;
}

void apply_capture_visibility(AppHandle& app, const ApplyExclusion& apply, std::string_view calling_label,
                              bool visible) {
  if (!apply) return;
  for (const auto& step : capture_visibility_steps(calling_label, visible)) {
    if (app.has_window(step.label)) apply(app, step.label, step.exclude);
  }
}

}  // namespace tavlet::app
