#pragma once
// What every command body shares: its answer type and the calling window.
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/json_answer.h"
#include "base/result.h"

namespace tavlet::app {

// A body's success value, written compactly as the command's answer
// (null for bodies without a value).
using Answer = Result<AnswerJson>;

// The window whose page sent the request, by label ("main", "overlay",
// "recording_border").
struct CallingWindow {
  std::string label;
};


}  // namespace tavlet::app
