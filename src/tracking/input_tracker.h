#pragma once
// InputTracker: records the mouse and keyboard of one recording at a time into
// the session's tracking_events.json and turns the recording hotkeys into
// "toggle-pause-requested" and "stop-recording-requested". One per process,
// held by AppState; the recording commands drive it from command threads.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "tracking/input_event.h"
#include "tracking/tracker_state.h"
#include "platform/displays.h"
#include "platform/global_shortcuts.h"
#include "platform/input_events.h"

namespace tavlet::tracking {

class InputTracker {
 public:
  // The rectangle of the display a recording source id names.
  using MonitorLookup = std::function<platform::MonitorRect(std::string_view source_id)>;

  // Idle; the capture region is the whole desktop (default screen size) and
  // source ids are looked up with capture::monitor_rect_for_source.
  InputTracker();
  InputTracker(platform::DesktopSize desktop, MonitorLookup lookup);
  ~InputTracker();  // stops a recording still running
  InputTracker(const InputTracker&) = delete;
  InputTracker& operator=(const InputTracker&) = delete;

  // prepare_recording: ratios become relative to the display `source_id` names.
  void set_capture_region(std::string_view source_id);

  // start_recording: tracks into `output_path` (the session's
  // tracking_events.json) with timestamps counted from `start_time_ns` (the
  // common qpc_now_ns start; 0 = from this call). A recording still running is
  // stopped first, its file written. Fails only when the thread cannot start.
  Status start(std::string output_path, uint64_t start_time_ns);

  // pause_recording / resume_recording. Hotkeys keep working while paused.
  void pause();
  void resume();

  // Whether the hotkeys reach the program through the desktop's
  // global-shortcuts portal now (bound for a take's length where the input
  // devices cannot be read). Any thread.
  bool global_shortcuts_bound() const;

  // stop_recording: returns once the tracker thread has ended and the file is
  // written. Safe to repeat and without a start.
  void stop();

  // The events of the current or last recording, in arrival order (repeated
  // positions not yet dropped).
  std::vector<InputEvent> events() const { return state_->events(); }
  const InputTrackerState& state() const { return *state_; }

 private:
  void stop_locked();

  // Set at construction, then read-only.
  MonitorLookup lookup_;
  std::shared_ptr<InputTrackerState> state_;

  std::mutex thread_mutex_;  // guards the two below; held while joining
  std::thread thread_;
  std::shared_ptr<platform::InputEventSource> source_;

  mutable std::mutex shortcuts_mutex_;  // guards the pointer only; never held while it is destroyed
  std::unique_ptr<platform::GlobalShortcutsBinding> shortcuts_;
};

}  // namespace tavlet::tracking
