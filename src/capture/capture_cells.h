#pragma once
// The state a capture shares between the engine, the recording commands and
// the capture threads. Every flag, counter and time stamp is a sequentially
// consistent atomic; the newest frame is the one value behind a lock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <vector>

namespace tavlet::capture {

struct CaptureCells {
  std::atomic<bool> is_active{false};     // grabber runs while set; a waiting writer gives up when cleared
  std::atomic<bool> is_recording{false};  // the start signal; the writer writes frames while set
  std::atomic<bool> is_paused{false};
  std::atomic<uint64_t> elapsed_secs{0};  // whole recorded seconds, pauses excluded
  std::atomic<uint64_t> start_time_ns{0}; // written before is_recording is raised
  std::atomic<uint64_t> stop_time_ns{0};  // written before is_recording is cleared; 0 = not set
  // Paused time as the commands saw it, so the video and the audio leave out
  // the same span even when the writer is busy (blocked on the encoder) when
  // the pause starts or ends. pause_started_ns is 0 outside a pause.
  std::atomic<uint64_t> pause_started_ns{0};
  std::atomic<uint64_t> total_paused_ns{0};
};

// Starts a pause at `now_ns` unless one is open. The start time is stored
// before the flag is raised.
inline void begin_pause(CaptureCells& cells, uint64_t now_ns) {
  if (cells.is_paused.load()) return;
  cells.pause_started_ns.store(now_ns);
  cells.is_paused.store(true);
}

// Ends an open pause at `now_ns`: its length reaches total_paused_ns before
// the flag clears, so no reader sees the flag clear with the pause missing.
inline void end_pause(CaptureCells& cells, uint64_t now_ns) {
  uint64_t started = cells.pause_started_ns.exchange(0);
  if (started != 0 && now_ns > started) cells.total_paused_ns.fetch_add(now_ns - started);
  cells.is_paused.store(false);
}

// Paused time up to `now_ns`, an open pause included.
inline uint64_t paused_ns_until(const CaptureCells& cells, uint64_t now_ns) {
  uint64_t total = cells.total_paused_ns.load();
  uint64_t started = cells.pause_started_ns.load();
  if (started != 0 && now_ns > started) total += now_ns - started;
  return total;
}

// How far from a slot's deadline an image may have been taken and still be
// that slot's frame: half a frame interval either way. The writer waits up to
// the end of this window for a grab begun within it, so a grab that runs late
// costs its slot a few milliseconds of freshness instead of a repeated frame.
inline uint64_t fresh_window_ns(uint64_t frame_interval_ns) { return frame_interval_ns / 2; }

// The newest captured image: BGRA, rows top first, width x 4 bytes a row,
// with the clock reading at which the grab that produced or confirmed it
// began (the instant it shows). The grabber is the only writer, the frame
// writer the main reader; each holds the lock for one whole-frame pass.
class LatestFrame {
 public:
  LatestFrame(int32_t width, int32_t height)
      : width_(width), height_(height), bytes_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t size_bytes() const { return bytes_.size(); }

  void publish(std::span<const std::byte> frame) {
    std::unique_lock lock(mutex_);
    std::copy_n(frame.begin(), std::min(frame.size(), bytes_.size()), bytes_.begin());
  }
  // Takes `frame` (exactly size_bytes() long) as the newest image, taken at
  // `taken_ns`, and hands back the previous one's storage: no copy.
  void publish_swap(std::vector<std::byte>& frame, uint64_t taken_ns) {
    {
      std::unique_lock lock(mutex_);
      if (frame.size() == bytes_.size()) {
        bytes_.swap(frame);
      } else {
        std::copy_n(frame.begin(), std::min(frame.size(), bytes_.size()), bytes_.begin());
      }
      taken_ns_ = std::max(taken_ns_, taken_ns);
    }
    grabbed_.notify_all();
  }
  // A grab begun at `taken_ns` found the screen unchanged (or failed): the
  // image held is the one to use for that instant.
  void confirm(uint64_t taken_ns) {
    {
      std::unique_lock lock(mutex_);
      taken_ns_ = std::max(taken_ns_, taken_ns);
    }
    grabbed_.notify_all();
  }
  uint64_t taken_ns() const {
    std::shared_lock lock(mutex_);
    return taken_ns_;
  }
  // Calls read(bytes) with the frame under the read lock, for a reader that
  // transforms it rather than copying it.
  template <typename Read>
  void read(Read&& read) const {
    std::shared_lock lock(mutex_);
    read(std::span<const std::byte>(bytes_));
  }
  // As read(), after waiting at most `max_wait` for an image taken at or after
  // `since_ns`. True when such an image was read, false when the wait ran out
  // and the newest (older) image was read instead.
  template <typename Read>
  bool read_fresh(uint64_t since_ns, std::chrono::nanoseconds max_wait, Read&& read) const {
    std::shared_lock lock(mutex_);
    const bool fresh = grabbed_.wait_for(lock, max_wait, [&] { return taken_ns_ >= since_ns; });
    read(std::span<const std::byte>(bytes_));
    return fresh;
  }
  void copy_to(std::span<std::byte> out) const {
    std::shared_lock lock(mutex_);
    std::copy_n(bytes_.begin(), std::min(out.size(), bytes_.size()), out.begin());
  }

 private:
  int32_t width_;
  int32_t height_;
  mutable std::shared_mutex mutex_;
  mutable std::condition_variable_any grabbed_;
  std::vector<std::byte> bytes_;
  uint64_t taken_ns_ = 0;  // guarded by mutex_
};

}  // namespace tavlet::capture
