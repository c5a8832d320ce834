#pragma once
// The one state of the recording road and the rule which command may run in
// which state: idle -> prepared -> recording <-> paused -> stopping -> idle.
// A command refused by the rule changes nothing and answers the rule's text.
#include <string_view>

#include "base/result.h"

namespace tavlet::app {

enum class RecordingPhase {
  kIdle,       // nothing prepared (also after a cancel or a finished finalisation)
  kPrepared,   // session folder made, recorders armed and waiting for the start
  kRecording,
  kPaused,
  kStopping,   // recorders stopped, finalisation running until "recording-stopped"
};

enum class RecordingCommand { kPrepare, kStart, kPause, kResume, kStop };

std::string_view phase_name(RecordingPhase phase);
std::string_view command_name(RecordingCommand command);

// Whether `command` may run in `phase`; the refusal text otherwise. Prepare
// in `kPrepared` is allowed (the earlier standby is cancelled first); stop in
// `kPrepared` is allowed (it cancels the standby without a finalisation).
Status check_transition(RecordingPhase phase, RecordingCommand command);

}  // namespace tavlet::app
