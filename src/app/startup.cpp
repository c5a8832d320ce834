/*
 * Holds the process-wide application handle, works out where the recorder bar goes, and runs two
 * start-up sequences over injected function tables. run_startup calls its steps in a fixed order
 * and builds the configuration on a separate thread with a larger stack. A failure there, or in
 * building the application, becomes exit code 101. setup_app runs once the windows exist: it
 * stores the handle first, then drives the optional hooks and window calls, and only logs the
 * failures of those hooks.
 */
#include "app/startup.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

#include "base/log.h"
#include "platform/stack_thread.h"
#include "tools/setup_state.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

std::once_flag handle_once;
std::shared_ptr<AppHandle> handle_cell;
// This is set only after handle_cell is assigned, so global_app_handle returns null instead of
// reading the cell before the first store finishes.
std::atomic<bool> handle_set{false};

constexpr size_t kConfigStackBytes = 8u * 1024u * 1024u;

}  // namespace

void set_global_app_handle(std::shared_ptr<AppHandle> handle) {
  std::call_once(handle_once, [&] {
    handle_cell = std::move(handle);
    handle_set.store(true);
  });
}

std::shared_ptr<AppHandle> global_app_handle() {
  if (!handle_set.load()) return nullptr;
  return handle_cell;
}

OverlayPlacement overlay_placement(const MonitorInfo& monitor) {
  // A non-positive scale would divide by zero or flip signs, so it falls back to 1.
  const double s = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  const double x = static_cast<double>(monitor.x_px);
  const double y = static_cast<double>(monitor.y_px);
  const double w = static_cast<double>(monitor.width_px);
  const double h = static_cast<double>(monitor.height_px);
  OverlayPlacement placement;
  // Example: a 2560 x 1440 monitor at (0, 0) with scale 2 is 1280 x 720 logical, so x = (1280 −
  // 320) / 2 = 480 and y = 720 − 44 − 60 = 616.
  placement.x = x / s + (w / s - kOverlayWidth) / 2.0;
  placement.y = y / s + h / s - kOverlayHeight - kOverlayBottomGap;
  return placement;
}

void place_overlay(AppHandle& app) {
  const auto monitor = app.primary_monitor("overlay");
  if (!monitor) return;
  const OverlayPlacement placement = overlay_placement(*monitor);
  app.set_window_size("overlay", placement.width, placement.height);
  app.set_window_position("overlay", placement.x, placement.y);
}

void setup_app(const std::shared_ptr<AppHandle>& app, const SetupHooks& hooks) {
  if (hooks.grant_webview_media_permissions) hooks.grant_webview_media_permissions();
  set_global_app_handle(app);
  tools::mark_app_handle_stored();
  if (hooks.extract_binaries) {
    // A failed extraction or tray setup is logged and setup goes on; nothing here stops start-up.
    if (auto status = hooks.extract_binaries(); !status) {
      kLog.error("Failed to initialize/extract binaries: {}", status.error());
    }
  }
  if (hooks.setup_tray) {
    if (auto status = hooks.setup_tray(*app); !status) {
      kLog.error("Failed to setup tray: {}", status.error());
    }
  }
  if (app->has_window("main")) {
    app->show_window("main");
    app->focus_window("main");
  }
  if (app->has_window("overlay")) {
    if (hooks.apply_capture_exclusion) hooks.apply_capture_exclusion(*app, "overlay", true);
    place_overlay(*app);
  }
  if (app->has_window("recording_border") && hooks.apply_capture_exclusion) {
    hooks.apply_capture_exclusion(*app, "recording_border", true);
  }
  if (hooks.finish_interrupted_recordings) hooks.finish_interrupted_recordings();
  if (hooks.watch_audio_devices) hooks.watch_audio_devices();
}

int run_startup(const StartupSteps& steps) {
  if (steps.grant_webview_media_permissions) steps.grant_webview_media_permissions();
  if (steps.create_application) steps.create_application();
  if (steps.create_state) steps.create_state();
  if (steps.register_handlers) steps.register_handlers();

  // This starts as success, so a missing build_configuration step passes.
  Status built = ok();
  std::optional<std::string> panicked;
  const Status thread_status = platform::run_on_thread_with_stack(kConfigStackBytes, [&] {
    // An exception must not leave the thread: it would abort the process
    // instead of ending it with the start-up failure code.
    try {
      if (steps.build_configuration) built = steps.build_configuration();
    } catch (const std::exception& e) {
      panicked = e.what();
    } catch (...) {
      panicked = "unknown exception";
    }
  });
  // Failures are checked in order: the thread itself, then an escaped exception, then the returned
  // status. Each one ends start-up with 101.
  if (!thread_status) {
    kLog.error("creating the application configuration failed: {}", thread_status.error());
    return 101;
  }
  if (panicked) {
    kLog.error("the generated configuration panicked during creation: {}", *panicked);
    return 101;
  }
  if (!built) {
    kLog.error("the generated configuration failed during creation: {}", built.error());
    return 101;
  }
  if (steps.build_application) {
    if (auto app_status = steps.build_application(); !app_status) {
      kLog.error("error while running the application: {}", app_status.error());
      return 101;
    }
  }
  // Without an event-loop step the process reports 0.
  return steps.run_event_loop ? steps.run_event_loop() : 0;
}

}  // namespace tavlet::app
