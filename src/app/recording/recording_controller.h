#pragma once
// The recording road under one lock: prepare, start, pause, resume and stop,
// each allowed only in its states (recording_phase.h), the finalisation thread
// after a stop, the stop of a recording whose screen encoder died, and the
// bounded stop on the exit path. Every command holds the lock for its whole
// body, so two commands never interleave; the finalisation takes it only to
// return to idle.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/recording/finalize.h"
#include "app/recording/recorder_set.h"
#include "app/recording/recording_phase.h"
#include "app/recording/recording_windows.h"
#include "app/records/recording_config.h"
#include "base/result.h"

namespace tavlet::app {

inline constexpr std::string_view kStoppedAnswer = "Recording stopped, processing in background";
inline constexpr std::string_view kCancelledAnswer = "Prepared recording cancelled";
inline constexpr std::string_view kPausedAnswer = "recording_paused";
inline constexpr std::string_view kResumedAnswer = "recording_resumed";

// Room a recording's folder must keep while recording: finishing may copy the
// screen video once (raw_screen.mp4 beside the recording file, when the
// encoder's own ordinary copy does not do) and writes the mixed session
// video; below this the recording is stopped while it can still be finished.
inline constexpr uint64_t kFinishReserveBytes = 64ull << 20;
inline constexpr std::chrono::milliseconds kSpaceCheckInterval{1000};

// Free bytes on the session folder's disk and the bytes of the screen video
// recorded so far that the encoder's ordinary copy does not hold yet;
// nothing when the folder cannot be asked.
struct SpaceReading {
  uint64_t available_bytes = 0;
  uint64_t recorded_bytes = 0;
};
// True when the disk can no longer take the finishing of what was recorded.
bool space_running_out(const SpaceReading& reading);

class RecordingController : public std::enable_shared_from_this<RecordingController> {
 public:
  struct Options {
    WindowPoster post_windows;                        // default: the GUI thread of the app handle
    FinalizeTools finalize_tools;                     // default: the tool services
    std::function<uint64_t()> clock;                  // default: platform::qpc_now_ns
    // Takes `main` off the screen before the start (default: take_main_off_screen).
    std::function<void(const WindowPoster&)> clear_screen;
    // Sleeps for a while (default: the thread sleeps).
    std::function<void(uint64_t duration_ns)> sleep_for;
    // default: the file system's free space and the screen video's size
    std::function<std::optional<SpaceReading>(const std::string& session_dir)> read_space;
    std::chrono::milliseconds space_check_interval;  // default (zero): kSpaceCheckInterval
  };

  RecordingController(std::shared_ptr<RecorderSet> recorders, std::shared_ptr<SessionDirCell> current_session_dir,
                      Options options);
  // Makes a controller and has the capture engine's failure handler stop it.
  static std::shared_ptr<RecordingController> create(std::shared_ptr<RecorderSet> recorders,
                                                     std::shared_ptr<SessionDirCell> current_session_dir,
                                                     Options options = {});

  // The session folder path.
  Result<std::string> prepare(const RecordingConfig& config);
  Status start(const RecordingConfig& config);
  Result<std::string> pause();
  Result<std::string> resume();
  // Returns before the finalisation has finished; "recording-stopped" follows.
  Result<std::string> stop();

  // The exit path: ends a prepared or running recording with its files
  // complete (no mix, no events), or waits for a running finalisation, all
  // within `budget`. Never touches the windows. Any thread.
  void stop_for_exit(std::chrono::milliseconds budget);

  // Reads without the command lock, so a status request never waits behind a
  // command (a start may take up to a second). Any thread.
  RecordingPhase phase() const;

  // What the finalisation of a stopped recording is doing; nothing outside
  // the stopping phase. Any thread.
  struct Finishing {
    std::string step;       // "" before the first step
    double progress = -1;   // 0..1 of the step, negative when unknown
    uint64_t elapsed_secs = 0;
  };
  std::optional<Finishing> finishing() const;
  // True once the phase is idle; false after `timeout`.
  bool wait_until_idle(std::chrono::milliseconds timeout) const;

 private:
  using Lock = std::unique_lock<std::timed_mutex>;

  // Stops the standby and removes the session folder the prepare made (its
  // files are removed once the recorders have let go of them).
  void cancel_prepared(Lock& lock);
  uint64_t stop_recorders(Lock& lock);  // enters kStopping
  void stop_and_finalize(Lock& lock);
  void finalize(std::string session_dir, uint64_t duration_secs, std::string stop_notice);
  void stop_after_capture_failure(std::string reason);
  // Runs while a recording runs: stops it when its disk is about to fill.
  void watch_space(uint64_t generation, std::string session_dir);
  void set_phase(Lock& lock, RecordingPhase phase);

  const std::shared_ptr<RecorderSet> recorders_;
  const std::shared_ptr<SessionDirCell> current_session_dir_;
  const Options options_;

  mutable std::timed_mutex mutex_;
  mutable std::condition_variable_any phase_changed_;
  RecordingPhase phase_ = RecordingPhase::kIdle;  // guarded by mutex_
  std::atomic<RecordingPhase> phase_seen_{RecordingPhase::kIdle};  // phase_'s copy for lock-free reads
  std::string session_dir_;                       // the prepared or running session; guarded by mutex_
  bool session_dir_made_ = false;                 // the prepare created session_dir_; guarded by mutex_
  std::string stop_notice_;                       // why the program stopped it itself; guarded by mutex_
  uint64_t generation_ = 0;                       // counts recordings started; guarded by mutex_

  mutable std::mutex finishing_mutex_;
  std::optional<Finishing> finishing_;  // guarded by finishing_mutex_
  std::chrono::steady_clock::time_point finishing_since_;  // guarded by finishing_mutex_
};

// The controller of AppState's recorders, with the exit hook registered.
std::shared_ptr<RecordingController> make_recording_controller(const AppState& state);

}  // namespace tavlet::app
