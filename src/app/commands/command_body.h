#pragma once
// What every command body shares: its answer type and the answer of a body
// whose subsystem is not part of this build yet.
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

// "{command} is not available in this build": never a pretended success.
inline Answer not_available(std::string_view command) {
  return fail("{} is not available in this build", command);
}

}  // namespace tavlet::app
