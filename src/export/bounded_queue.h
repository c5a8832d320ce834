#pragma once
// A bounded, blocking FIFO channel with both ends closable, for handing
// reusable frame buffers between threads (oneTBB's bounded queue cannot be
// closed and drained).
//
// - send waits while the queue is full; it fails, leaving the value with the
//   caller, once the receiving end is closed.
// - receive waits while the queue is empty; once the sending end is closed it
//   still returns what is queued and then nothing.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace tavlet::exporter {

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Moves `value` in and returns true; false (value untouched) when the
  // receiver has gone or the sending end was closed.
  bool send(T& value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return receiver_closed_ || items_.size() < capacity_; });
    if (receiver_closed_ || senders_closed_) return false;
    items_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }

  // The next value; nothing once the queue is closed and drained, or when the
  // receiving end was closed.
  std::optional<T> receive() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return receiver_closed_ || senders_closed_ || !items_.empty(); });
    if (receiver_closed_ || items_.empty()) return std::nullopt;
    std::optional<T> out(std::move(items_.front()));
    items_.pop_front();
    not_full_.notify_one();
    return out;
  }

  // No more sends: the receiver drains what is queued, then sees the end.
  void close() {
    std::lock_guard lock(mutex_);
    senders_closed_ = true;
    not_empty_.notify_all();
    not_full_.notify_all();
  }

  // The receiver has gone: waiting and later sends fail; queued values are dropped.
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_closed_ = true;
    items_.clear();
    not_empty_.notify_all();
    not_full_.notify_all();
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<T> items_;
  bool senders_closed_ = false;
  bool receiver_closed_ = false;
};

}  // namespace tavlet::exporter
