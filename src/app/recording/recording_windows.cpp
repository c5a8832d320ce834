/*
 * Window steps for the recording commands. gui_window_poster hands steps to the GUI thread of the
 * global app handle. take_main_off_screen runs off that thread: it posts a minimise, polls a
 * shared cell the step fills with the window's native id, then waits for the display server to
 * drop the window, posting a hide when no iconify came in time.
 */
#include "app/recording/recording_windows.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "base/log.h"
#include "platform/window_map.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

// What the GUI step tells the recording thread about `main`.
struct MainWindowCell {
  std::atomic<bool> minimised{false};
  std::atomic<uint64_t> window_id{0};
};

void exclude_from_capture(AppHandle& app, std::string_view label) {
  // Looked up once per process and kept for every later call.
  static const auto hooks = default_setup_hooks();
  if (hooks.apply_capture_exclusion) hooks.apply_capture_exclusion(app, label, true);
}

void show_overlay_on_top(AppHandle& app) {
  if (!app.has_window("overlay")) return;
  exclude_from_capture(app, "overlay");
  app.show_window("overlay");
  app.set_window_always_on_top("overlay", true);
}

}  // namespace

WindowPoster gui_window_poster() {
  return [](WindowSteps steps) {
    auto app = global_app_handle();
    // Without an app handle the steps are dropped, never queued.
    if (!app) return;
    app->post_to_gui([app, steps = std::move(steps)] { steps(*app); });
  };
}

void place_overlay_on_its_monitor(AppHandle& app) {
  auto monitor = app.current_monitor("overlay");
  // Falls back to the primary monitor; with neither known the overlay stays where it is.
  if (!monitor) monitor = app.primary_monitor("overlay");
  if (!monitor) return;
  const OverlayPlacement placement = overlay_placement(*monitor);
  app.set_window_size("overlay", placement.width, placement.height);
  app.set_window_position("overlay", placement.x, placement.y);
}

void minimize_main_for_recording(AppHandle& app) {
  if (app.has_window("main")) app.minimize_window("main");
}

void take_main_off_screen(const WindowPoster& post) {
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + kLeaveScreenLimit;
  // Shared, so the posted step can still write to it after this function gave up at the deadline
  // and returned.
  auto cell = std::make_shared<MainWindowCell>();
  post([cell](AppHandle& app) {
    if (app.has_window("main")) {
      cell->window_id = app.native_window_id("main").value_or(0);
      app.minimize_window("main");
    }
    // Set even when there is no main window, so the wait below ends; the id then stays 0 and the
    // function returns.
    cell->minimised = true;
  });
  // Without a window host the steps are dropped: nothing is on the screen.
  if (!global_app_handle()) return;
  // Polls every 2 ms until the GUI step has run or the limit passes.
  while (!cell->minimised.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const uint64_t id = cell->window_id.load();
  if (id == 0) return;
  // Time left to the deadline in milliseconds, never below zero.
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  };
  // Waits at most 250 ms, or less when less time is left.
  if (platform::wait_window_gone(id, std::min(kIconifyWait, left()))) return;
  // No window manager iconified it: hiding unmaps it on any display.
  post([](AppHandle& app) {
    if (app.has_window("main")) app.hide_window("main");
  });
  if (!platform::wait_window_gone(id, left())) {
    kLog.error("the editor window was still on the screen {} ms after the start; the first frames may show it",
               kLeaveScreenLimit.count());
  }
}

uint64_t first_frame_guard_ns(uint32_t fps) {
  const uint64_t interval_ns = 1'000'000'000ull / std::max<uint32_t>(fps, 1);
  // An fps of 0 counts as 1. At 30 fps: interval 33,333,333 ns, half is 16,666,666, plus 5 ms
  // gives 21,666,666 ns; at 5 fps or fewer the interval is capped at 200 ms, giving 105,000,000
  // ns.
  return std::min<uint64_t>(interval_ns, 200'000'000ull) / 2 + 5'000'000ull;
}

void show_overlay_for_recording(AppHandle& app) {
  if (!app.has_window("overlay")) return;
  place_overlay_on_its_monitor(app);
  show_overlay_on_top(app);
}

void show_paused_windows(AppHandle& app) {
  if (app.has_window("main")) app.set_window_title("main", kPausedTitle);
  show_overlay_on_top(app);
}

void show_resumed_windows(AppHandle& app) {
  // The paused title would otherwise stay on a running recording.
  if (app.has_window("main")) app.set_window_title("main", kIdleTitle);
  show_overlay_on_top(app);
}

void show_stopping_windows(AppHandle& app) {
  if (app.has_window("overlay")) app.hide_window("overlay");
  if (!app.has_window("main")) return;
  app.set_window_title("main", kProcessingTitle);
  // Unminimising and then showing undoes both ways the start took main off the screen: the
  // minimise and the hide fallback.
  app.unminimize_window("main");
  app.show_window("main");
  app.focus_window("main");
}

void show_finished_windows(AppHandle& app) {
  if (app.has_window("main")) app.set_window_title("main", kIdleTitle);
}

}  // namespace tavlet::app
