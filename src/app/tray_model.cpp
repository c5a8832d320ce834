/*
 * Implements the tray's toolkit-free pieces: it formats the timer tooltip, rasterises the icon
 * into an RGBA buffer, and routes menu ids and icon clicks to the optional actions of a
 * TrayActions table.
 */
#include "app/tray_model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace tavlet::app {

std::string tray_timer_tooltip(uint64_t elapsed_secs) {
  // Whole minutes and the leftover seconds, each padded to two digits: 75 s gives 01:15.
  return fmt::format("🔴 Tavlet [{:02}:{:02}] • F9: Pause • F10: Stop & Save", elapsed_secs / 60, elapsed_secs % 60);
}

TrayIconImage draw_tray_icon() {
  TrayIconImage image;
  image.rgba.assign(static_cast<size_t>(image.width_px) * image.height_px * 4, 0);
  for (uint32_t y = 0; y < image.height_px; ++y) {
    for (uint32_t x = 0; x < image.width_px; ++x) {
      // Single precision on purpose: the ring's alpha values depend on it.
      const float dx = static_cast<float>(x) - 15.5f;
      const float dy = static_cast<float>(y) - 15.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      uint8_t alpha = 0;
      if (d <= 10.0f) {
        alpha = 255;
      } else if (d <= 12.0f) {
        // Between radius 10 and 12 alpha falls linearly: at d = 11 it is 255 × 0.5 = 127.5,
        // truncated to 127.
        alpha = static_cast<uint8_t>(255.0f * std::clamp((12.0f - d) * 0.5f, 0.0f, 1.0f));
      } else {
        // Pixels beyond radius 12 keep the zeroed fill and stay fully transparent.
        continue;
      }
      uint8_t* px = &image.rgba[(static_cast<size_t>(y) * image.width_px + x) * 4];
      px[0] = 239;
      px[1] = 68;
      px[2] = 68;
      px[3] = alpha;
    }
  }
  return image;
}

void on_tray_menu_event(const TrayActions& actions, std::string_view item_id) {
  auto run = [](const std::function<void()>& action) {
    if (action) action();
  };
  if (item_id == "pause") {
    // A missing is_paused counts as not paused, so the item then pauses.
    const bool paused = actions.is_paused && actions.is_paused();
    run(paused ? actions.resume : actions.pause);
  } else if (item_id == "stop") {
    run(actions.stop);
  } else if (item_id == "show") {
    run(actions.show_main);
  }
}

void on_tray_icon_event(const TrayActions& actions, TrayIconEvent event) {
  if (event == TrayIconEvent::kLeftClick && actions.show_main) actions.show_main();
}

}  // namespace tavlet::app
