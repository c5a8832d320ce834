#pragma once
// The cells one recording shares between the recording commands, the track
// threads and the stream callbacks. Every recording gets fresh cells, so a
// thread of an earlier recording can never see a later one's start signal.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tavlet::audio {

struct RecordingCells {
  std::atomic<bool> is_recording{false};  // the start signal; cleared again by the stop
  std::atomic<bool> is_paused{false};
  std::atomic<bool> is_cancelled{false};  // stop or a newer start: standby threads end unrecorded
  std::atomic<uint64_t> start_time_ns{0};  // 0 = not started
  std::atomic<uint64_t> stop_time_ns{0};   // 0 = take the current time
  // The last capture instant that belongs to the recording: the stop, or the
  // start of a pause the stop ended. Written before the start signal clears;
  // 0 while recording. Audio that arrives after the stop is kept up to it.
  std::atomic<uint64_t> capture_end_ns{0};
  std::atomic<uint64_t> paused_before_end_ns{0};  // paused time before capture_end_ns; written just before it
  std::atomic<uint64_t> total_paused_ns{0};
  std::atomic<uint64_t> pause_started_ns{0};  // 0 = not paused
  // The latest pause, kept after it ends: a source that delivers late hands
  // over audio from before it afterwards, which goes where it was captured.
  std::atomic<uint64_t> last_pause_start_ns{0};      // 0 = no pause yet
  std::atomic<uint64_t> last_pause_end_ns{0};        // 0 while it lasts
  std::atomic<uint64_t> paused_before_last_pause_ns{0};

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

  // What the user is told of sources that went away during the take (guarded by done_mutex).
  std::vector<std::string> lost_sources;
  void note_lost_source(std::string text) {
    std::lock_guard lock(done_mutex);
    lost_sources.push_back(std::move(text));
  }
  std::vector<std::string> lost_source_notices() {
    std::lock_guard lock(done_mutex);
    return lost_sources;
  }
};

// The recording commands' writes, in the order the track threads rely on.
// The common start time, then the start signal.
void begin_cells(RecordingCells& cells, uint64_t start_time_ns);
// Marks the pause start (a second pause changes nothing).
void pause_cells(RecordingCells& cells, uint64_t now_ns);
// The pause is added to the paused time before the flag clears.
void resume_cells(RecordingCells& cells, uint64_t now_ns);
// Stop time and capture end, an open pause ended at `now_ns`, then the start
// signal cleared and standby called off.
void stop_cells(RecordingCells& cells, uint64_t now_ns);

}  // namespace tavlet::audio
