/*
 * Runs the process's shutdown. Callbacks registered beforehand run on a detached thread within a
 * time budget, then child processes are killed and the process ends without static teardown.
 * Closing or destroying the main window starts this with code 0.
 */
#include "app/exit.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "base/log.h"
#include "platform/child_process.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

std::mutex callbacks_mutex;
std::vector<std::function<void()>> callbacks;
std::atomic<bool> exiting{false};

}  // namespace

void register_before_exit(std::function<void()> callback) {
  std::lock_guard lock(callbacks_mutex);
  callbacks.push_back(std::move(callback));
}

bool run_before_exit_callbacks(std::chrono::milliseconds budget) {
  std::vector<std::function<void()>> pending;
  {
    std::lock_guard lock(callbacks_mutex);
    // Swapping the list out means each registered callback runs at most once, even if exit starts
    // twice, and the lock is not held while the callbacks run.
    pending.swap(callbacks);
  }
  if (pending.empty()) return true;

  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
  };
  // The state is shared so the detached thread can still signal it after this function has
  // returned on a timeout.
  auto done = std::make_shared<Done>();
  // Detached: a callback that hangs must not hold the process open.
  std::thread([done, pending = std::move(pending)] {
    for (const auto& callback : pending) {
      if (callback) callback();
    }
    std::lock_guard lock(done->mutex);
    done->finished = true;
    done->cv.notify_all();
  }).detach();

  std::unique_lock lock(done->mutex);
  return done->cv.wait_for(lock, budget, [&] { return done->finished; });
}

bool exit_under_way() { return exiting.load(); }

void exit_process(int exit_code) {
  // This is set before anything else, so exit_under_way reports true throughout every shutdown
  // step.
  exiting.store(true);
  if (auto app = global_app_handle()) app->request_exit(exit_code);
  if (!run_before_exit_callbacks(kBeforeExitBudget)) {
    kLog.error("exit: before-exit steps did not finish within {} ms", kBeforeExitBudget.count());
  }
  platform::kill_all_children(kChildGrace);
  std::fflush(nullptr);
  // The toolkit's static teardown is skipped on purpose: the process ends here.
  std::_Exit(exit_code);
}

void on_window_event(std::string_view window_label, WindowEvent event) {
  if (window_label != "main") return;
  if (event == WindowEvent::CloseRequested || event == WindowEvent::Destroyed) exit_process(0);
}

}  // namespace tavlet::app
