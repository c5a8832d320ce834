#include "app/task_pools.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/thread_name.h"
#include "platform/thread_priority.h"

namespace tavlet::app {
namespace {

class Pool {
 public:
  Pool(size_t capacity, const char* name, platform::ThreadPriority priority)
      : capacity_(capacity), name_(name), priority_(priority) {}

  bool post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_ == 0 && workers_ < capacity_) {
      try {
        std::thread([this] { work(); }).detach();
        ++workers_;
      } catch (const std::system_error&) {
        // Fewer workers than planned still drain the queue; none at all cannot.
        if (workers_ == 0) {
          queue_.pop_back();
          return false;
        }
      }
    }
    lock.unlock();
    ready_.notify_one();
    return true;
  }

  size_t capacity() const { return capacity_; }

 private:
  void work() {
    platform::set_current_thread_name(name_);
    platform::set_current_thread_priority(priority_);
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      ready_.wait(lock, [this] { return !queue_.empty(); });
      --idle_;
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  const size_t capacity_;
  const char* const name_;
  const platform::ThreadPriority priority_;
  std::mutex mutex_;  // guards the three members below
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  size_t workers_ = 0;
  size_t idle_ = 0;
};

Pool& pool_of(TaskPool kind) {
  // Never destroyed: workers may still run while the process exits.
  // Media work is what a page can queue in bulk: it yields to the windows.
  // Exports and recordings keep normal priority (their FFmpeg children
  // inherit it).
  static Pool* media = new Pool(std::max<size_t>(2, std::thread::hardware_concurrency()), "tavlet-media",
                                platform::ThreadPriority::kBackground);
  static Pool* long_jobs = new Pool(2, "tavlet-long", platform::ThreadPriority::kNone);
  static Pool* recording = new Pool(2, "tavlet-record", platform::ThreadPriority::kNone);
  // One worker: an autosave sent after an edit must not be overtaken by an
  // older save, whose document would then be the one left on disk.
  static Pool* documents = new Pool(1, "tavlet-save", platform::ThreadPriority::kNone);
  switch (kind) {
    case TaskPool::kLong: return *long_jobs;
    case TaskPool::kRecording: return *recording;
    case TaskPool::kDocuments: return *documents;
    case TaskPool::kMedia:
    case TaskPool::kNone: break;
  }
  return *media;
}

}  // namespace

size_t pool_capacity(TaskPool pool) { return pool_of(pool).capacity(); }

bool post_to_pool(TaskPool pool, std::function<void()> task) { return pool_of(pool).post(std::move(task)); }

}  // namespace tavlet::app
