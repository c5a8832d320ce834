#include "capture/frame_pipe.h"

#include <algorithm>

namespace tavlet::capture {

FramePipe::FramePipe(WriteFn write, CloseFn close_input, size_t frame_bytes, size_t depth)
    : write_(std::move(write)),
      close_input_(std::move(close_input)),
      frame_bytes_(frame_bytes),
      depth_(std::max<size_t>(2, depth)) {
  // One buffer more than the queue holds: the one the pipe thread is writing.
  spare_.reserve(depth_ + 1);
  thread_ = std::thread([this] { run(); });
}

bool FramePipe::prepare_buffer(size_t count) {
  if (ready_buffers() >= std::min(count, depth_ + 1)) return false;
  // Value-initialised, so every page is touched now rather than on first use.
  std::vector<std::byte> buffer(frame_bytes_);
  std::lock_guard lock(mutex_);
  spare_.push_back(std::move(buffer));
  return true;
}

FramePipe::~FramePipe() { close(); }

Status FramePipe::push(std::span<const std::byte> frame) {
  std::vector<std::byte> buffer;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < depth_ || error_; });
    if (error_) return fail("{}", *error_);
    if (!spare_.empty()) {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // The copy runs outside the lock, so the pipe thread can hand back the
  // buffer it has just written meanwhile.
  buffer.assign(frame.begin(), frame.end());
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(buffer));
  }
  changed_.notify_all();
  return ok();
}

void FramePipe::close() {
  if (closed_) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  close_input_();
  closed_ = true;
}

size_t FramePipe::ready_buffers() {
  std::lock_guard lock(mutex_);
  size_t ready = 0;
  for (const auto& buffer : spare_) ready += buffer.capacity() >= frame_bytes_ ? 1 : 0;
  return ready;
}

void FramePipe::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;
    std::vector<std::byte> frame = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();  // room in the queue for a waiting push
    Status written = write_(frame);
    lock.lock();
    spare_.push_back(std::move(frame));
    if (!written) {
      error_ = written.error();
      for (auto& queued : queue_) spare_.push_back(std::move(queued));
      queue_.clear();
    }
    changed_.notify_all();
    if (error_) return;
  }
}

}  // namespace tavlet::capture
