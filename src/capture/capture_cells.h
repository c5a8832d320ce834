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
};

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
