#pragma once
// The tray icon's toolkit-free parts: its id, menu, tooltips and pixels, and
// the handlers of its menu and icon clicks over a table of actions, so that
// the tray does not depend on how recording or the windows are built.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlet::app {

inline constexpr std::string_view kTrayId = "tavlet_tray";
inline constexpr std::string_view kInitialTrayTooltip = "🔴 Tavlet • [F9] Pause • [F10] Stop & Save";

struct TrayMenuItem {
  std::string_view id;
  std::string_view label;
};

// In menu order; no item has an accelerator of its own (F9/F10 are the
// input tracker's hotkeys).
inline constexpr std::array<TrayMenuItem, 3> kTrayMenuItems{{
    {"stop", "⏹ Stop & Save (F10)"},
    {"pause", "⏸ Pause / Resume (F9)"},
    {"show", "Open Tavlet"},
}};

// "🔴 Tavlet [MM:SS] • F9: Pause • F10: Stop & Save"; minutes are never folded
// into hours, so 3725 s reads 62:05 and 6000 s reads 100:00.
std::string tray_timer_tooltip(uint64_t elapsed_secs);

inline constexpr uint32_t kTrayIconSizePx = 32;

// 32 x 32 RGBA rows from the top: a red disc of radius 10 whose edge fades
// out over the next 2 pixels.
struct TrayIconImage {
  uint32_t width_px = kTrayIconSizePx;
  uint32_t height_px = kTrayIconSizePx;
  std::vector<uint8_t> rgba;  // width_px * height_px * 4 bytes
};

TrayIconImage draw_tray_icon();

// What the tray's menu and clicks do. Empty members are skipped.
struct TrayActions {
  std::function<bool()> is_paused;
  std::function<void()> pause;
  std::function<void()> resume;
  std::function<void()> stop;
  std::function<void()> show_main;  // unminimise, show and focus `main`
};

// "pause" resumes when paused and pauses otherwise, "stop" stops, "show"
// brings `main` back; any other id does nothing. GUI thread.
void on_tray_menu_event(const TrayActions& actions, std::string_view item_id);

enum class TrayIconEvent { kLeftClick, kRightClick, kMiddleClick, kDoubleClick, kOther };

// Only a left click acts: it does what "show" does. GUI thread.
void on_tray_icon_event(const TrayActions& actions, TrayIconEvent event);

}  // namespace tavlet::app
