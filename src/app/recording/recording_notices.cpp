/*
 * Keeps one process-wide notice list behind a mutex. A detached thread finishes the interrupted
 * sessions, turns each outcome into a notice, clears the finishing flag and wakes any taker;
 * take_recording_notices waits for that flag, or its timeout, and empties the list.
 */
#include "app/recording/recording_notices.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "app/recording/screen_finish.h"
#include "base/log.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

struct Notices {
  std::mutex mutex;
  std::condition_variable finishing_done;
  bool finishing = false;  // guarded by mutex
  std::vector<std::string> pending;  // guarded by mutex
};

Notices& notices() {
  static Notices instance;
  return instance;
}

}  // namespace

void begin_finishing_interrupted_recordings(std::filesystem::path root, std::function<std::string()> find_ffmpeg,
                                            std::function<void()> then) {
  Notices& n = notices();
  {
    std::lock_guard lock(n.mutex);
    // A finishing run is already under way, so this call adds nothing.
    if (n.finishing) return;
    n.finishing = true;
  }
  auto body = [root = std::move(root), find_ffmpeg = std::move(find_ffmpeg), then = std::move(then)] {
    Notices& n = notices();
    std::vector<InterruptedSession> found = finish_interrupted_sessions(root, find_ffmpeg());
    {
      std::lock_guard lock(n.mutex);
      for (const InterruptedSession& session : found) n.pending.push_back(interrupted_session_notice(session));
      n.finishing = false;
      n.finishing_done.notify_all();
    }
    // Runs after the lock is released, so a taker is never held while it runs.
    if (then) then();
  };
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    kLog.error("cannot look for recordings that were cut short: {}", e.what());
    std::lock_guard lock(n.mutex);
    n.finishing = false;
  }
}

void add_recording_notice(std::string notice) {
  Notices& n = notices();
  std::lock_guard lock(n.mutex);
  n.pending.push_back(std::move(notice));
}

std::vector<std::string> take_recording_notices(std::chrono::milliseconds wait) {
  Notices& n = notices();
  std::unique_lock lock(n.mutex);
  // Returns at once when no finishing runs; after a timeout the notices gathered so far are still
  // taken.
  n.finishing_done.wait_for(lock, wait, [&] { return !n.finishing; });
  return std::exchange(n.pending, {});
}

}  // namespace tavlet::app
