#include "app/served/capture_visibility.h"

namespace tavlet::app {

std::vector<ExclusionStep> capture_visibility_steps(std::string_view calling_label, bool visible) {
  if (calling_label == "main") return {};
  std::vector<ExclusionStep> steps{{std::string(calling_label), !visible}};
  if (!visible) {
    steps.push_back({"overlay", true});
    steps.push_back({"recording_border", true});
  }
  return steps;
}

}  // namespace tavlet::app
