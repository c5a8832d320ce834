/*
 * Test doubles for the recorder set, with a call log every double writes to. Each recorder method
 * appends one formatted line to the shared CallLog, so a test reads the whole order of steps as a
 * vector of strings. Public fields steer the answers: a start_capture error, the seconds
 * stop_capture returns, the webcam clock and the lost audio sources. hold_finalisation and release
 * let a test keep a stop waiting inside wait_webcam_done. The failure handler the controller
 * installs is kept public, so a test can call it as if the encoder had died.
 */
#pragma once
// Stand-in recorders for the recording tests: every call goes into a shared
// log (window_fakes.h writes into the same one), so the order of recorder and
// window steps can be checked together.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/recording/recorder_set.h"

namespace tavlet::app::testing {

// Guarded by a mutex, since the controller may call recorders and post window steps from its
// finalisation thread while the test reads the log.
class CallLog {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Returns a copy, so a caller can compare or search it while more entries come in.
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class FakeRecorders final : public RecorderSet {
 public:
  explicit FakeRecorders(CallLog& log) : log_(log) {}

  std::optional<std::string> capture_error;  // start_capture fails with it
  // The duration_secs the stopped event then reports, 4 unless a test changes it.
  uint64_t recorded_secs = 4;
  WebcamClock clock{};
  std::vector<std::string> lost_audio;  // what lost_audio_sources() answers

  // Holds the finalisation in its webcam wait until release() (the stopping state).
  void hold_finalisation() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    // Notified after the lock is let go, so the woken waiter can take it at once.
    changed_.notify_all();
  }

  void set_capture_region(std::string_view source_id) override { log_.add(fmt::format("region {}", source_id)); }
  Status start_capture(std::string_view source_id, uint32_t fps, const std::string& session_dir) override {
    log_.add(fmt::format("capture.start {} {}", source_id, fps));
    // The log line is written first, so a failed start still shows in the order.
    if (capture_error) return std::unexpected(*capture_error);
    return {};
  }
  Status start_audio(const std::optional<std::string>& mic, bool system_audio, const std::string&) override {
    // A missing mic logs as none, and the flag logs as true or false.
    log_.add(fmt::format("audio.start {} {}", mic.value_or("none"), system_audio));
    return {};
  }
  void start_webcam(const std::string& device_id, const std::string&) override {
    log_.add(fmt::format("webcam.start {}", device_id));
  }
  void begin_capture(uint64_t t) override { log_.add(fmt::format("capture.begin {}", t)); }
  void begin_audio(uint64_t t) override { log_.add(fmt::format("audio.begin {}", t)); }
  void begin_webcam(uint64_t t) override { log_.add(fmt::format("webcam.begin {}", t)); }
  // Only the reading is logged; the file name is dropped.
  void start_tracker(std::string file, uint64_t t) override { log_.add(fmt::format("tracker.start {}", t)); }
  void set_capture_paused(bool paused) override { log_.add(fmt::format("capture.paused {}", paused)); }
  void pause_audio(uint64_t now) override { log_.add(fmt::format("audio.pause {}", now)); }
  void resume_audio(uint64_t now) override { log_.add(fmt::format("audio.resume {}", now)); }
  void pause_webcam(uint64_t now) override { log_.add(fmt::format("webcam.pause {}", now)); }
  void resume_webcam(uint64_t now) override { log_.add(fmt::format("webcam.resume {}", now)); }
  void pause_tracker() override { log_.add("tracker.pause"); }
  void resume_tracker() override { log_.add("tracker.resume"); }
  void stop_audio(uint64_t now) override { log_.add(fmt::format("audio.stop {}", now)); }
  void stop_webcam(uint64_t now) override { log_.add(fmt::format("webcam.stop {}", now)); }
  void stop_tracker() override { log_.add("tracker.stop"); }
  uint64_t stop_capture() override {
    log_.add("capture.stop");
    return recorded_secs;
  }
  bool wait_audio_done(std::chrono::milliseconds) override {
    log_.add("audio.wait");
    return true;
  }
  // Blocks until release() or the timeout and returns false if still held when the timeout passes;
  // when not held it returns true at once.
  bool wait_webcam_done(std::chrono::milliseconds timeout) override {
    log_.add("webcam.wait");
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !held_; });
  }
  WebcamClock webcam_clock() const override { return clock; }
  std::vector<std::string> lost_audio_sources() const override { return lost_audio; }
  // Writes nothing and logs nothing.
  void write_webcam_pauses(const std::string&) override {}
  void set_capture_failure_handler(std::function<void(std::string)> handler) override {
    failure_handler = std::move(handler);
  }

  std::function<void(std::string)> failure_handler;

 private:
  CallLog& log_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
};

}  // namespace tavlet::app::testing
