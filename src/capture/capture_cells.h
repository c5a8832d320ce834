#pragma once
// The state a capture shares between the engine, the recording commands and
// the capture threads. Every flag, counter and time stamp is a sequentially
// consistent atomic; the newest frame is the one value behind a lock.
#include <algorithm>
#include <atomic>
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

// The newest captured image: BGRA, rows top first, width x 4 bytes a row.
// The grabber is the only writer, the frame writer the main reader; each holds
// the lock for one whole-frame copy.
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
  // Takes `frame` (exactly size_bytes() long) as the newest image and hands
  // back the previous one's storage: no copy.
  void publish_swap(std::vector<std::byte>& frame) {
    std::unique_lock lock(mutex_);
    if (frame.size() == bytes_.size()) {
      bytes_.swap(frame);
    } else {
      std::copy_n(frame.begin(), std::min(frame.size(), bytes_.size()), bytes_.begin());
    }
  }
  // Calls read(bytes) with the frame under the read lock, for a reader that
  // transforms it rather than copying it.
  template <typename Read>
  void read(Read&& read) const {
    std::shared_lock lock(mutex_);
    read(std::span<const std::byte>(bytes_));
  }
  void copy_to(std::span<std::byte> out) const {
    std::shared_lock lock(mutex_);
    std::copy_n(bytes_.begin(), std::min(out.size(), bytes_.size()), out.begin());
  }

 private:
  int32_t width_;
  int32_t height_;
  mutable std::shared_mutex mutex_;
  std::vector<std::byte> bytes_;
};

}  // namespace tavlet::capture
