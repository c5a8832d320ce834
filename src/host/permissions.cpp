/*
 * Decides which facility commands a window's page may send. A command passes when it is in the
 * shared grant list and the window is main or overlay, or when it is in that window's own list of
 * window changes, and in both cases only when the caller's origin is local. The lists are constant
 * arrays searched by exact, case-sensitive comparison. The same per-window lists tell callers
 * which commands are window changes, and a separate prefix list bounds the addresses the opener
 * facility may open.
 */
#include "host/permissions.h"

#include <algorithm>
#include <array>

namespace tavlet::host {
namespace {

// The resolved grants: the default permission sets of the core facilities
// (app, event, image, menu, path, resources, tray, web view, window), of the
// dialog, file and opener facilities. No window-changing command is granted.
constexpr auto kGranted = std::to_array<std::string_view>({
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name",
    "plugin:app|register_listener", "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows", "plugin:app|version", "plugin:app|host_version",
    "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:fs|exists", "plugin:fs|mkdir", "plugin:fs|read_dir", "plugin:fs|read_file",
    "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines",
    "plugin:fs|read_text_file_lines_next", "plugin:fs|scope-app-index",
    "plugin:fs|scope-app-recursive",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
    "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname",
    "plugin:path|is_absolute", "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:window|activity_name", "plugin:window|available_monitors",
    "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_maximized", "plugin:window|is_minimizable", "plugin:window|is_minimized",
    "plugin:window|is_resizable", "plugin:window|is_visible", "plugin:window|monitor_from_point",
    "plugin:window|outer_position", "plugin:window|outer_size", "plugin:window|primary_monitor",
    "plugin:window|scale_factor", "plugin:window|scene_identifier", "plugin:window|theme",
    "plugin:window|title",
});

// Only these two labels receive kGranted; recording_border and any other label get at most their
// own window changes.
constexpr auto kGrantedWindows = std::to_array<std::string_view>({"main", "overlay"});

// Window changes granted to one window only, on itself: the recorder bar
// places, shows, hides and raises itself, turns click-through while recording
// and is dragged while paused; the recording frame turns click-through.
constexpr auto kOverlayWindowChanges = std::to_array<std::string_view>({
    "plugin:window|hide", "plugin:window|set_always_on_top",
    "plugin:window|set_ignore_cursor_events", "plugin:window|set_position",
    "plugin:window|set_size", "plugin:window|show", "plugin:window|start_dragging",
});
constexpr auto kBorderWindowChanges = std::to_array<std::string_view>({
    "plugin:window|set_ignore_cursor_events",
});
// The editor brings itself back after a recording that did not start, so the
// user sees why; moving, minimising, maximising and closing stay with its frame.
constexpr auto kMainWindowChanges = std::to_array<std::string_view>({
    "plugin:window|set_focus", "plugin:window|show", "plugin:window|unminimize",
});

// Any label other than the three gets an empty span, so an unknown window passes no own-change
// check.
std::span<const std::string_view> window_changes_of(std::string_view window_label) {
  if (window_label == "overlay") return kOverlayWindowChanges;
  if (window_label == "recording_border") return kBorderWindowChanges;
  if (window_label == "main") return kMainWindowChanges;
  return {};
}

// Matched as plain, case-sensitive prefixes, so "HTTPS:" in capitals or any scheme outside the
// four is refused; nothing after the prefix is examined.
constexpr auto kOpenerPrefixes = std::to_array<std::string_view>({"mailto:", "tel:", "http://", "https://"});

}  // namespace

// A prefix test alone: every name starting with "plugin:" counts as a facility command, whether or
// not any list holds it.
bool is_facility_command(std::string_view command) { return command.starts_with(kFacilityPrefix); }

// The span views a constexpr array of static storage, so it stays valid for the whole run.
std::span<const std::string_view> granted_facility_commands() { return kGranted; }

// Examples: "plugin:window|show" passes from overlay as an own change but fails from
// recording_border. "plugin:window|title" passes from main yet fails from recording_border, which
// is not in kGrantedWindows. Any command fails when origin_is_local is false.
Status check_facility_permission(std::string_view command, std::string_view window_label,
                                 bool origin_is_local) {
  const bool shared = std::ranges::find(kGranted, command) != kGranted.end() &&
                      std::ranges::find(kGrantedWindows, window_label) != kGrantedWindows.end();
  const auto own = window_changes_of(window_label);
  const bool own_change = std::ranges::find(own, command) != own.end();
  // Both failure causes give the same message, so the refusal does not say whether the name or the
  // origin was at fault.
  if (!(shared || own_change) || !origin_is_local) return fail("Command {} not allowed by ACL", command);
  return ok();
}

// The border's list is not searched: its one command, set_ignore_cursor_events, is also in the
// overlay's list and is found there.
bool is_window_change(std::string_view command) {
  return std::ranges::find(kOverlayWindowChanges, command) != kOverlayWindowChanges.end() ||
         std::ranges::find(kMainWindowChanges, command) != kMainWindowChanges.end();
}

// Any one of the prefixes suffices; an empty url matches none and is refused.
bool opener_url_allowed(std::string_view url) {
  return std::ranges::any_of(kOpenerPrefixes, [&](std::string_view prefix) { return url.starts_with(prefix); });
}

}  // namespace tavlet::host
