#pragma once
// The window-changing facility commands a page may make on its own window
// ("plugin:window|show", "hide", "set_size", "set_position",
// "set_always_on_top", "set_ignore_cursor_events", "start_dragging",
// "unminimize", "set_focus"), after the
// permission check. Sizes and positions arrive in logical pixels as
// {"value": {"Logical": {...}}}; flags as {"value": true|false}. GUI thread.
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/result.h"

namespace tavlet::host {

class HostWindow;

// Runs one change on `window`; a request that repeats the window's current
// state changes nothing (the recorder bar repeats its requests every poll).
Status change_window(HostWindow& window, std::string_view name, const nlohmann::ordered_json& args);

}  // namespace tavlet::host
