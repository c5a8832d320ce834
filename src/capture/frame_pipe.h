#pragma once
// Frames taken at their slot deadlines wait here for the encoder's input,
// written by a thread of their own, so a slow write never shifts when the next
// frame is taken. Only a full queue makes the taker wait.
//
// The buffers a recording normally needs are allocated and touched before the
// start (prepare_buffer): fresh memory costs milliseconds a frame, which right
// after the start made the first pushes wait for the allocator. Only a queue grown
// past them (an encoder falling behind) allocates more, outside the lock.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace tavlet::capture {

class FramePipe {
 public:
  using WriteFn = std::function<Status(std::span<const std::byte>)>;
  using CloseFn = std::function<void()>;

  // `depth` frames of `frame_bytes` each may wait (at least two).
  FramePipe(WriteFn write, CloseFn close_input, size_t frame_bytes, size_t depth);
  ~FramePipe();
  FramePipe(const FramePipe&) = delete;
  FramePipe& operator=(const FramePipe&) = delete;

  // Allocates and touches one more buffer unless `count` are ready (at most
  // the queue's depth plus the one being written); false when none was needed.
  bool prepare_buffer(size_t count);
  // Queues a copy of `frame`; fails once a write has failed.
  Status push(std::span<const std::byte> frame);
  // Writes what is queued, then closes the input. Idempotent.
  void close();

  // Buffers ready for a push without allocating.
  size_t ready_buffers();

 private:
  void run();

  WriteFn write_;
  CloseFn close_input_;
  const size_t frame_bytes_;
  const size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::byte>> queue_;  // guarded by mutex_, like the three below
  std::vector<std::vector<std::byte>> spare_;
  std::optional<std::string> error_;
  bool closing_ = false;
  bool closed_ = false;  // the input was closed; only close() touches it
  std::thread thread_;   // started last, once the rest is built
};

}  // namespace tavlet::capture
