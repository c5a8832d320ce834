#pragma once
// The tray icon `tavlet_tray`: its menu, its clicks and its tooltip, over the
// toolkit's system tray icon (StatusNotifierItem or XEmbed, whichever the
// desktop offers).
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/tray_model.h"
#include "base/result.h"

class QSystemTrayIcon;

namespace tavlet::app {
struct AppState;
class AppHandle;
}  // namespace tavlet::app

namespace tavlet::host {

// Creates the icon with its menu and the initial tooltip and shows it. Fails
// when the desktop offers no tray. Called once. GUI thread.
Status setup_tray(app::TrayActions actions);

// The tray icon registered under `id`, or nullptr. GUI thread.
QSystemTrayIcon* find_tray_icon(std::string_view id);

// Shows the elapsed recording time in the tooltip. Any thread: the update is
// posted to the GUI thread and this returns at once; without a tray it does
// nothing.
void update_tray_timer(uint64_t elapsed_secs);

// Has the capture writer's once-a-second update call update_tray_timer,
// keeping the other capture services as they are.
void connect_capture_timer();

// The setup step's tray hook over the application's state and handle: the
// writer's updates are connected, then the tray is set up.
std::function<Status(app::AppHandle&)> tray_setup_hook(app::AppState& state);

}  // namespace tavlet::host
