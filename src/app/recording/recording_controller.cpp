/*
 * Drives one recording through its phases (idle, prepared, recording, paused, stopping) over a
 * RecorderSet: each command takes mutex_, checks the transition with check_transition, then calls
 * the recorders in a fixed order. A stop marks the take as stopping, stops every recorder and
 * hands the rest to a detached thread, which runs finalize_session, returns to idle, sends
 * "recording-stopped" and then makes the mixed video under a mix claim. For each started take, a
 * detached watcher polls free disk space and stops the take when space runs low. The capture
 * failure handler and the before-exit hook also end a take. phase_seen_ mirrors phase_ for
 * lock-free reads, and finishing_, under its own mutex, holds the finish's progress for the page.
 * The controller must be owned by a shared_ptr, as create makes it, because start and stop use
 * weak_from_this and shared_from_this.
 */
#include "app/recording/recording_controller.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <thread>

#include "app/exit.h"
#include "app/recording/session_folder.h"
#include "app/recording/session_mixes.h"
#include "base/events.h"
#include "capture/screen_cast_capture.h"
#include "capture/session_files.h"
#include "base/log.h"
#include "platform/clock.h"
#include "tools/app_log.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

// When a cancelled session's folder is removed: at once, then again after
// the recorders' threads have surely closed their files.
constexpr std::chrono::milliseconds kCancelledFolderRemovals[] = {std::chrono::milliseconds(0),
                                                                    std::chrono::milliseconds(300),
                                                                    std::chrono::milliseconds(2000)};

// What the exit path may spend of the process's before-exit budget.
constexpr std::chrono::milliseconds kExitStopBudget = kBeforeExitBudget - std::chrono::milliseconds(500);

// Returns the free bytes on the session's disk and the bytes the finish may still have to write:
// the recording file's size minus what the part file already holds. For example, a 900 MB
// recording with a 600 MB part file gives recorded_bytes of 300 MB, or 900 MB when there is no
// part file. A missing recording file leaves recorded_bytes at 0, and a failed space query gives
// nullopt.
std::optional<SpaceReading> read_disk_space(const std::string& session_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::space_info space = fs::space(session_dir, ec);
  if (ec) return std::nullopt;
  SpaceReading reading{static_cast<uint64_t>(space.available), 0};
  const auto recorded = fs::file_size(fs::path(session_dir) / std::string(capture::kRecordingScreenFile), ec);
  if (ec) return reading;
  // What the encoder's ordinary copy already holds needs no room at the
  // finish; should that copy not do, it is removed before the FFmpeg copy.
  std::error_code part_ec;
  const auto copied = fs::file_size(fs::path(session_dir) / std::string(capture::kFinishedScreenPartFile), part_ec);
  // The std::min keeps the unsigned subtraction from wrapping when the part file is larger than
  // the recording, so 100 recorded and 150 copied gives 0.
  reading.recorded_bytes = part_ec ? recorded : recorded - std::min(recorded, copied);
  return reading;
}

// Under 1 MiB free the notice says "full", otherwise "almost full". The MB figure is the byte
// count shifted right by 20 and rounded down, so 5,767,168 bytes shows as 5 MB.
std::string low_space_notice(const SpaceReading& reading) {
  return fmt::format(
      "Recording stopped: the disk holding the recording is {} ({} MB free). The recording was kept; free some "
      "disk space before recording again.",
      reading.available_bytes < (1u << 20) ? "full" : "almost full", reading.available_bytes >> 20);
}

// Fills each option the caller left empty. finalize_tools is replaced as a whole when either tool
// function is missing, so a report given without both functions is replaced too. A zero or
// negative check interval takes kSpaceCheckInterval, so watch_space never waits for zero time.
RecordingController::Options with_defaults(RecordingController::Options options) {
  if (!options.post_windows) options.post_windows = gui_window_poster();
  if (!options.finalize_tools.find_ffmpeg || !options.finalize_tools.media_duration) {
    options.finalize_tools = default_finalize_tools();
  }
  if (!options.clock) options.clock = [] { return platform::qpc_now_ns(); };
  if (!options.clear_screen) options.clear_screen = take_main_off_screen;
  if (!options.sleep_for) {
    options.sleep_for = [](uint64_t duration_ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(duration_ns)); };
  }
  if (!options.read_space) options.read_space = read_disk_space;
  if (options.space_check_interval <= std::chrono::milliseconds(0)) options.space_check_interval = kSpaceCheckInterval;
  return options;
}

}  // namespace

// Stops the take while the finish still has room. With 300 MB recorded, the take stops once less
// than 300 MB plus kFinishReserveBytes is free.
bool space_running_out(const SpaceReading& reading) {
  return reading.available_bytes < reading.recorded_bytes + kFinishReserveBytes;
}

RecordingController::RecordingController(std::shared_ptr<RecorderSet> recorders,
                                         std::shared_ptr<SessionDirCell> current_session_dir, Options options)
    : recorders_(std::move(recorders)),
      current_session_dir_(std::move(current_session_dir)),
      options_(with_defaults(std::move(options))) {}

std::shared_ptr<RecordingController> RecordingController::create(std::shared_ptr<RecorderSet> recorders,
                                                                 std::shared_ptr<SessionDirCell> current_session_dir,
                                                                 Options options) {
  auto controller = std::make_shared<RecordingController>(recorders, std::move(current_session_dir), std::move(options));
  // The handler keeps only a weak pointer, so the recorder set that stores it does not keep the
  // controller alive, and a failure reported after the controller is gone does nothing.
  std::weak_ptr<RecordingController> weak = controller;
  recorders->set_capture_failure_handler([weak](std::string reason) {
    kLog.error("The screen encoder ended during the recording ({}); stopping the recording", reason);
    tools::app_log(fmt::format("[Tavlet] Screen encoder ended during the recording: {}", reason));
    // The handler runs on the capture writer, which the stop joins: stop elsewhere.
    std::thread([weak, reason = std::move(reason)]() mutable {
      if (auto self = weak.lock()) self->stop_after_capture_failure(std::move(reason));
    }).detach();
  });
  return controller;
}

// Called again while prepared, it first cancels the earlier session. The new folder is published
// through current_session_dir_ before any recorder starts. When the audio start fails, the capture
// is stopped, but the folder, current_session_dir_ and the phase are left as they were.
Result<std::string> RecordingController::prepare(const RecordingConfig& config) {
  Lock lock(mutex_);
  if (auto allowed = check_transition(phase_, RecordingCommand::kPrepare); !allowed) {
    return std::unexpected(allowed.error());
  }
  if (phase_ == RecordingPhase::kPrepared) cancel_prepared(lock);

  const std::string root = session_root(config.output_path);
  const std::string name = session_folder_name(config.project_name, session_time_stamp());
  bool made = false;
  // made reports whether this call created the folder. Later code removes the folder only when
  // this call made it.
  const std::string dir = create_unique_session_dir(session_folder_path(root, name), &made);
  current_session_dir_->set(dir);

  recorders_->set_capture_region(config.source_id);
  if (auto started = recorders_->start_capture(config.source_id, config.fps, dir); !started) {
    // A screen the desktop would not share makes no take at all: the folder
    // made for it, still empty, would only stand in the library as a session.
    if (made && capture::is_cast_failure(started.error())) {
      std::error_code ec;
      std::filesystem::remove(dir, ec);  // removes an empty folder only
      if (current_session_dir_->get() == dir) current_session_dir_->set(std::nullopt);
    }
    return std::unexpected(started.error());
  }
  if (auto started = recorders_->start_audio(config.mic_device_id, config.system_audio, dir); !started) {
    // A prepared session that cannot be started must not leave its encoder running.
    recorders_->stop_capture();
    return std::unexpected(started.error());
  }
  if (config.webcam_device_id) recorders_->start_webcam(*config.webcam_device_id, dir);

  session_dir_ = dir;
  session_dir_made_ = made;
  set_phase(lock, RecordingPhase::kPrepared);
  kLog.info("Session recording prepared in dir '{}'", dir);
  return dir;
}

// Runs with mutex_ held through both guard sleeps, so other commands wait until the start is done.
// All recorders, including the tracker, share the single start_ns reading, which the export relies
// on to line the tracks up.
Status RecordingController::start(const RecordingConfig& config) {
  Lock lock(mutex_);
  if (auto allowed = check_transition(phase_, RecordingCommand::kStart); !allowed) return allowed;

  // The first frame shows what lies behind the editor: the recording's time
  // starts once the display server no longer shows the editor window, and
  // after the guard no grab from before that counts for the first frame.
  options_.clear_screen(options_.post_windows);
  const uint64_t guard_ns = first_frame_guard_ns(config.fps);
  options_.sleep_for(guard_ns);
  // One reading for every recorder; nothing slow between it and the last flag.
  const uint64_t start_ns = options_.clock();
  recorders_->begin_capture(start_ns);
  recorders_->begin_audio(start_ns);
  if (config.webcam_device_id) recorders_->begin_webcam(start_ns);
  recorders_->start_tracker(fmt::format("{}/tracking_events.json", session_dir_), start_ns);
  set_phase(lock, RecordingPhase::kRecording);
  kLog.info("Zero-lag capture initiated!");
  // A notice left over from an earlier take must not be attached to this one.
  stop_notice_.clear();
  // Bumping the generation makes any watcher from an earlier take leave its loop at its next
  // check.
  const uint64_t generation = ++generation_;
  try {
    // The watcher holds a weak pointer, so a pending watcher does not keep the controller alive.
    // If the thread cannot be made, the take goes on without a space watch.
    std::thread([weak = weak_from_this(), generation, dir = session_dir_] {
      if (auto self = weak.lock()) self->watch_space(generation, dir);
    }).detach();
  } catch (const std::system_error& e) {
    kLog.error("cannot watch the free disk space of this recording: {}", e.what());
  }

  // The recorder bar appears after the first frame has been taken.
  options_.sleep_for(guard_ns);
  options_.post_windows(show_overlay_for_recording);
  emit_event("recording-started");
  return ok();
}

Result<std::string> RecordingController::pause() {
  Lock lock(mutex_);
  if (auto allowed = check_transition(phase_, RecordingCommand::kPause); !allowed) {
    return std::unexpected(allowed.error());
  }
  // The capture is paused first; the audio, webcam and tracker then share one clock reading, so
  // their pause marks agree.
  recorders_->set_capture_paused(true);
  const uint64_t now_ns = options_.clock();
  recorders_->pause_audio(now_ns);
  recorders_->pause_webcam(now_ns);
  recorders_->pause_tracker();
  set_phase(lock, RecordingPhase::kPaused);
  kLog.info("Recording paused");
  options_.post_windows(show_paused_windows);
  emit_event("recording-paused");
  return std::string(kPausedAnswer);
}

Result<std::string> RecordingController::resume() {
  Lock lock(mutex_);
  if (auto allowed = check_transition(phase_, RecordingCommand::kResume); !allowed) {
    return std::unexpected(allowed.error());
  }
  recorders_->set_capture_paused(false);
  const uint64_t now_ns = options_.clock();
  recorders_->resume_audio(now_ns);
  recorders_->resume_webcam(now_ns);
  recorders_->resume_tracker();
  set_phase(lock, RecordingPhase::kRecording);
  kLog.info("Recording resumed");
  options_.post_windows(show_resumed_windows);
  emit_event("recording-resumed");
  return std::string(kResumedAnswer);
}

// A prepared session that is stopped is cancelled and answers kCancelledAnswer. Otherwise the call
// returns once the recorders have stopped, while the finalisation goes on in its own thread.
Result<std::string> RecordingController::stop() {
  Lock lock(mutex_);
  if (auto allowed = check_transition(phase_, RecordingCommand::kStop); !allowed) {
    return std::unexpected(allowed.error());
  }
  if (phase_ == RecordingPhase::kPrepared) {
    cancel_prepared(lock);
    return std::string(kCancelledAnswer);
  }
  stop_and_finalize(lock);
  return std::string(kStoppedAnswer);
}

void RecordingController::stop_after_capture_failure(std::string reason) {
  Lock lock(mutex_);
  // Does nothing once the take has already left recording or paused, for instance when the failure
  // fires during a stop that is under way.
  if (phase_ != RecordingPhase::kRecording && phase_ != RecordingPhase::kPaused) return;
  const auto reading = options_.read_space(session_dir_);
  // A failed space reading falls through to the message that names the encoder's reason.
  if (reading && reading->available_bytes < kFinishReserveBytes) {
    stop_notice_ = fmt::format(
        "Recording stopped: the disk holding the recording is full ({} MB free). The video up to about the last "
        "second was kept.",
        reading->available_bytes >> 20);
  } else {
    stop_notice_ = fmt::format("Recording stopped: the screen recorder ended unexpectedly ({}). The video up to "
                               "about the last second was kept.",
                               reason);
  }
  stop_and_finalize(lock);
}

// Runs on its own thread for one take, identified by its generation number. It stops the take
// itself when space runs low.
void RecordingController::watch_space(uint64_t generation, std::string session_dir) {
  Lock lock(mutex_);
  while (generation_ == generation &&
         (phase_ == RecordingPhase::kRecording || phase_ == RecordingPhase::kPaused)) {
    // The disk is read without mutex_, so a slow reading does not hold up commands. The state is
    // checked again afterwards because a stop or a new start may have happened meanwhile.
    lock.unlock();
    const auto reading = options_.read_space(session_dir);
    lock.lock();
    if (generation_ != generation || (phase_ != RecordingPhase::kRecording && phase_ != RecordingPhase::kPaused)) {
      return;
    }
    if (reading && space_running_out(*reading)) {
      kLog.error("Only {} MB free beside {} MB of screen video the finish may copy in '{}': stopping the recording",
                 reading->available_bytes >> 20, reading->recorded_bytes >> 20, session_dir);
      tools::app_log(fmt::format("[Tavlet] Recording in {} stopped: {} bytes free, {} bytes recorded", session_dir,
                                 reading->available_bytes, reading->recorded_bytes));
      stop_notice_ = low_space_notice(*reading);
      stop_and_finalize(lock);
      return;
    }
    // Any phase change wakes this wait early through set_phase, so a stop ends the loop without
    // waiting a full interval.
    phase_changed_.wait_for(lock, options_.space_check_interval);
  }
}

// Ends whatever the controller is doing within the budget. The timed lock gives up when a command
// still holds mutex_ at the deadline.
void RecordingController::stop_for_exit(std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  Lock lock(mutex_, deadline);
  if (!lock.owns_lock()) {
    kLog.error("exit: a recording command is still running; the recording is left as it is");
    return;
  }
  // Clamped at zero, so the waits after the deadline return at once instead of taking a negative
  // time.
  const auto remaining = [&] {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      deadline - std::chrono::steady_clock::now()));
  };
  switch (phase_) {
    case RecordingPhase::kIdle:
      return;
    case RecordingPhase::kPrepared:
      cancel_prepared(lock);
      return;
    case RecordingPhase::kRecording:
    case RecordingPhase::kPaused: {
      // Unlike a normal stop, this path sends no events and makes no mixed video. It finishes the
      // screen video, waits for the tracks with what is left of the budget, and returns to idle.
      const uint64_t seconds = stop_recorders(lock);
      // A screen video the budget leaves unfinished is finished at the next start.
      if (std::string notice = finish_screen_step(session_dir_, options_.finalize_tools); !notice.empty()) {
        kLog.error("exit: {}", notice);
      }
      const bool webcam_done = recorders_->wait_webcam_done(remaining());
      const bool audio_done = recorders_->wait_audio_done(remaining());
      kLog.info("Recording in '{}' stopped for exit after {}s{}", session_dir_, seconds,
                webcam_done && audio_done ? "" : " (some tracks were not finished in time)");
      tools::app_log(fmt::format("[Tavlet] Recording in {} stopped for exit after {}s", session_dir_, seconds));
      session_dir_.clear();
      session_dir_made_ = false;
      {
        std::lock_guard progress(finishing_mutex_);
        finishing_.reset();
      }
      set_phase(lock, RecordingPhase::kIdle);
      return;
    }
    case RecordingPhase::kStopping:
      // A finalisation already running is given until the deadline to reach idle; after that the
      // exit goes on without it.
      phase_changed_.wait_until(lock, deadline, [&] { return phase_ == RecordingPhase::kIdle; });
      return;
  }
}

// Reads the atomic mirror without mutex_, so the page can poll the phase while a command is
// running.
RecordingPhase RecordingController::phase() const { return phase_seen_.load(); }

// Returns a copy taken under finishing_mutex_, with elapsed_secs worked out from finishing_since_
// at the time of the call and clamped at 0.
std::optional<RecordingController::Finishing> RecordingController::finishing() const {
  std::lock_guard lock(finishing_mutex_);
  if (!finishing_) return std::nullopt;
  Finishing now = *finishing_;
  const auto elapsed = std::chrono::steady_clock::now() - finishing_since_;
  now.elapsed_secs = static_cast<uint64_t>(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
  return now;
}

bool RecordingController::wait_until_idle(std::chrono::milliseconds timeout) const {
  Lock lock(mutex_);
  // True when idle is reached within the timeout, and false when the timeout runs out first.
  return phase_changed_.wait_for(lock, timeout, [&] { return phase_ == RecordingPhase::kIdle; });
}

// Stops the recorders that prepare started, then drops the session and returns to idle. Nothing
// was recorded, so no events are sent.
void RecordingController::cancel_prepared(Lock& lock) {
  const uint64_t now_ns = options_.clock();
  recorders_->stop_audio(now_ns);
  recorders_->stop_webcam(now_ns);
  recorders_->stop_capture();
  kLog.info("Prepared recording in '{}' cancelled", session_dir_);
  if (session_dir_made_ && !session_dir_.empty()) {
    // Nothing was recorded: the folder goes. A track thread or the webcam's
    // FFmpeg may still be closing a file in it, so it is removed again a
    // little later; none of them creates the folder anew.
    std::thread([dir = session_dir_] {
      std::error_code ec;
      // The folder is removed at 0, 300 and 2000 ms. The error is cleared before each pass, so
      // only the last pass's failure is logged.
      for (const auto delay : kCancelledFolderRemovals) {
        std::this_thread::sleep_for(delay);
        ec.clear();
        if (std::filesystem::exists(dir, ec)) std::filesystem::remove_all(dir, ec);
      }
      if (ec) kLog.error("could not remove the cancelled session folder '{}': {}", dir, ec.message());
    }).detach();
  }
  if (current_session_dir_->get() == session_dir_) current_session_dir_->set(std::nullopt);
  session_dir_.clear();
  session_dir_made_ = false;
  set_phase(lock, RecordingPhase::kIdle);
}

// Sets kStopping first, so the space watcher and the failure handler leave this take alone from
// here on. It also resets the progress the page reads to a fresh Finishing.
uint64_t RecordingController::stop_recorders(Lock& lock) {
  set_phase(lock, RecordingPhase::kStopping);
  {
    std::lock_guard progress(finishing_mutex_);
    finishing_ = Finishing{};
    finishing_since_ = std::chrono::steady_clock::now();
  }
  const uint64_t now_ns = options_.clock();
  recorders_->stop_audio(now_ns);
  recorders_->stop_webcam(now_ns);
  // The screen encoder's backlog is what the editor waits for after a stop:
  // it starts draining at once, while the tracker writes its file beside it.
  std::optional<std::jthread> tracker;
  try {
    tracker.emplace([recorders = recorders_] { recorders->stop_tracker(); });
  } catch (const std::system_error& e) {
    kLog.error("cannot stop the input tracker beside the screen encoder: {}", e.what());
    recorders_->stop_tracker();
  }
  const uint64_t seconds = recorders_->stop_capture();
  // Resetting the jthread joins it, so the tracker's file is complete before the seconds are
  // returned. When no thread could be made, the tracker was stopped before the capture instead.
  tracker.reset();
  return seconds;
}

// Runs with mutex_ held. The notice is taken out with std::exchange, so it belongs to this take
// alone.
void RecordingController::stop_and_finalize(Lock& lock) {
  const uint64_t seconds = stop_recorders(lock);
  options_.post_windows(show_stopping_windows);
  emit_event("recording-stopping");
  std::string dir = session_dir_;
  std::string notice = std::exchange(stop_notice_, {});
  try {
    std::thread([self = shared_from_this(), dir, seconds, notice] { self->finalize(dir, seconds, notice); }).detach();
  } catch (const std::system_error& e) {
    // No thread to be had: finish here rather than leave the session unannounced.
    kLog.error("cannot start the finalisation thread: {}", e.what());
    // finalize takes mutex_ itself, so the caller's lock is released around it and taken again for
    // the caller's scope.
    lock.unlock();
    finalize(std::move(dir), seconds, std::move(notice));
    lock.lock();
  }
}

// Runs on its own thread, which holds a shared pointer to the controller, so the this captured in
// the report stays valid. The finishing progress is updated until the return to idle resets it.
void RecordingController::finalize(std::string session_dir, uint64_t duration_secs, std::string stop_notice) {
  // Claimed before the screen video is finished: from then on the session
  // looks like one that lost its mix, and only this thread may make it.
  std::optional<MixClaim> mix_claim = claim_mix(session_dir);
  FinalizeTools tools = options_.finalize_tools;
  tools.report = [this, forward = options_.finalize_tools.report](std::string_view step, double progress) {
    {
      std::lock_guard lock(finishing_mutex_);
      if (finishing_) {
        finishing_->step = std::string(step);
        finishing_->progress = progress;
      }
    }
    if (forward) forward(step, progress);
  };
  FinalizeOutcome outcome = finalize_session(session_dir, *recorders_, tools);
  if (!stop_notice.empty()) {
    // The stop notice comes first: "Disk full." and "Webcam lost." become "Disk full. Webcam
    // lost.".
    outcome.notice = outcome.notice.empty() ? std::move(stop_notice) : stop_notice + " " + outcome.notice;
  }
  options_.post_windows(show_finished_windows);
  {
    Lock lock(mutex_);
    session_dir_.clear();
    session_dir_made_ = false;
    {
      std::lock_guard progress(finishing_mutex_);
      finishing_.reset();
    }
    set_phase(lock, RecordingPhase::kIdle);
  }
  // Idle first: a page that prepares the next recording on this event is allowed to.
  announce_recording_stopped(duration_secs, session_dir, outcome.video_path, outcome.notice);
  // The editor has the session open already; the mixed file follows.
  if (!mix_claim) return;  // made by another mix of the same folder
  FinalizeTools mix_tools = options_.finalize_tools;
  // After idle finishing_ is gone, so the mix's progress goes to the claim. The lambda captures
  // mix_claim by reference, which holds only because finish_mixed_video runs to its end before
  // this function returns.
  mix_tools.report = [&mix_claim, forward = options_.finalize_tools.report](std::string_view step, double progress) {
    mix_claim->report(progress);
    if (forward) forward(step, progress);
  };
  announce_session_finished(session_dir, finish_mixed_video(session_dir, outcome, mix_tools));
}

// The Lock parameter shows the caller holds mutex_. notify_all wakes watch_space, stop_for_exit
// and wait_until_idle.
void RecordingController::set_phase(Lock& lock, RecordingPhase phase) {
  phase_ = phase;
  phase_seen_.store(phase);
  phase_changed_.notify_all();
}

std::shared_ptr<RecordingController> make_recording_controller(const AppState& state) {
  auto controller = RecordingController::create(make_app_recorder_set(state), state.current_session_dir);
  std::weak_ptr<RecordingController> weak = controller;
  // The exit hook holds only a weak pointer. It gives stop_for_exit the process's before-exit
  // budget less 500 ms.
  register_before_exit([weak] {
    if (auto self = weak.lock()) self->stop_for_exit(kExitStopBudget);
  });
  return controller;
}

}  // namespace tavlet::app
