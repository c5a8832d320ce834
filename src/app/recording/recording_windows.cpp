#include "app/recording/recording_windows.h"

namespace tavlet::app {
namespace {

void exclude_from_capture(AppHandle& app, std::string_view label) {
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
    if (!app) return;
    app->post_to_gui([app, steps = std::move(steps)] { steps(*app); });
  };
}

void place_overlay_on_its_monitor(AppHandle& app) {
  auto monitor = app.current_monitor("overlay");
  if (!monitor) monitor = app.primary_monitor("overlay");
  if (!monitor) return;
  const OverlayPlacement placement = overlay_placement(*monitor);
  app.set_window_size("overlay", placement.width, placement.height);
  app.set_window_position("overlay", placement.x, placement.y);
}

void minimize_main_for_recording(AppHandle& app) {
  if (app.has_window("main")) app.minimize_window("main");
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
  app.unminimize_window("main");
  app.show_window("main");
  app.focus_window("main");
}

void show_finished_windows(AppHandle& app) {
  if (app.has_window("main")) app.set_window_title("main", kIdleTitle);
}

}  // namespace tavlet::app
