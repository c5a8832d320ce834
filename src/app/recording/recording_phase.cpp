/*
 * Names each phase and command for messages, and check_transition decides from the pair of phase
 * and command whether the command may run, answering ok or one fixed refusal text. For example,
 * pause in kIdle or kPrepared gets "No recording is running", and start in kIdle gets "No
 * recording is prepared".
 */
#include "app/recording/recording_phase.h"

namespace tavlet::app {
namespace {

constexpr std::string_view kAlreadyRunning = "A recording is already running";
constexpr std::string_view kStillFinishing = "The last recording is still being finished";
constexpr std::string_view kNothingPrepared = "No recording is prepared";
constexpr std::string_view kNotRunning = "No recording is running";
constexpr std::string_view kAlreadyPaused = "The recording is already paused";
constexpr std::string_view kNotPaused = "The recording is not paused";
constexpr std::string_view kStopping = "The recording is stopping";

// Wraps the text as the error of a Status; the refusal itself changes no state.
Status refuse(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace

std::string_view phase_name(RecordingPhase phase) {
  switch (phase) {
    case RecordingPhase::kIdle: return "idle";
    case RecordingPhase::kPrepared: return "prepared";
    case RecordingPhase::kRecording: return "recording";
    case RecordingPhase::kPaused: return "paused";
    case RecordingPhase::kStopping: return "stopping";
  }
  // Reached only for a value outside the named enumerators.
  return "unknown";
}

std::string_view command_name(RecordingCommand command) {
  switch (command) {
    case RecordingCommand::kPrepare: return "prepare_recording";
    case RecordingCommand::kStart: return "start_recording";
    case RecordingCommand::kPause: return "pause_recording";
    case RecordingCommand::kResume: return "resume_recording";
    case RecordingCommand::kStop: return "stop_recording";
  }
  return "unknown";
}

Status check_transition(RecordingPhase phase, RecordingCommand command) {
  using P = RecordingPhase;
  switch (command) {
    case RecordingCommand::kPrepare:
      // Refused only while a recording runs or finishes; idle and prepared fall through to ok.
      if (phase == P::kRecording || phase == P::kPaused) return refuse(kAlreadyRunning);
      if (phase == P::kStopping) return refuse(kStillFinishing);
      return ok();
    case RecordingCommand::kStart:
      if (phase == P::kPrepared) return ok();
      if (phase == P::kRecording || phase == P::kPaused) return refuse(kAlreadyRunning);
      if (phase == P::kStopping) return refuse(kStillFinishing);
      // Reached for kIdle and for any unnamed value.
      return refuse(kNothingPrepared);
    case RecordingCommand::kPause:
      if (phase == P::kRecording) return ok();
      if (phase == P::kPaused) return refuse(kAlreadyPaused);
      if (phase == P::kStopping) return refuse(kStopping);
      return refuse(kNotRunning);
    case RecordingCommand::kResume:
      if (phase == P::kPaused) return ok();
      if (phase == P::kRecording) return refuse(kNotPaused);
      if (phase == P::kStopping) return refuse(kStopping);
      return refuse(kNotRunning);
    case RecordingCommand::kStop:
      // Stop in kPrepared is accepted too; only stopping and idle are refused, each with its own
      // text.
      if (phase == P::kPrepared || phase == P::kRecording || phase == P::kPaused) return ok();
      if (phase == P::kStopping) return refuse(kStopping);
      return refuse(kNotRunning);
  }
  // Fallback for a command value outside the named enumerators; it answers with the not-running
  // text.
  return refuse(kNotRunning);
}

}  // namespace tavlet::app
