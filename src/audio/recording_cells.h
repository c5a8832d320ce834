#pragma once
// The cells one recording shares between the recording commands, the track
// threads and the stream callbacks. Every recording gets fresh cells, so a
// thread of an earlier recording can never see a later one's start signal.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tavlet::audio {

struct RecordingCells {
  std::atomic<bool> is_recording{false};  // the start signal; cleared again by the stop
  std::atomic<bool> is_paused{false};
  std::atomic<bool> is_cancelled{false};  // stop or a newer start: standby threads end unrecorded
  std::atomic<uint64_t> start_time_ns{0};  // 0 = not started
  std::atomic<uint64_t> stop_time_ns{0};   // 0 = take the current time
  std::atomic<uint64_t> total_paused_ns{0};
  std::atomic<uint64_t> pause_started_ns{0};  // 0 = not paused

  // Track threads that have not finished their files yet (guarded by done_mutex).
  std::mutex done_mutex;
  std::condition_variable done_changed;
  int tracks_running = 0;

  void track_started() {
    std::lock_guard lock(done_mutex);
    ++tracks_running;
  }
  void track_finished() {
    {
      std::lock_guard lock(done_mutex);
      --tracks_running;
    }
    done_changed.notify_all();
  }
  bool wait_tracks_done(std::chrono::milliseconds timeout) {
    std::unique_lock lock(done_mutex);
    return done_changed.wait_for(lock, timeout, [&] { return tracks_running == 0; });
  }
};

}  // namespace tavlet::audio
