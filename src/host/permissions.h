#pragma once
// The permission table of the page host's facilities ("plugin:<facility>|<command>"):
// every shared name is granted to the windows `main` and `overlay`; besides,
// `overlay` may show, hide, place, size, raise, drag and make click-through its
// own window, `main` may unminimise, show and focus itself, and
// `recording_border` may make itself click-through. Only pages
// of the program's own page scheme are granted anything. The program's own
// commands are not subject to it.
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tavlet::host {

inline constexpr std::string_view kFacilityPrefix = "plugin:";

bool is_facility_command(std::string_view command);

// Every facility command name granted to both `main` and `overlay`,
// e.g. "plugin:window|primary_monitor".
std::span<const std::string_view> granted_facility_commands();

// Allowed, or "Command <name> not allowed by ACL".
Status check_facility_permission(std::string_view command, std::string_view window_label,
                                 bool origin_is_local);

// Whether `command` is one of the window changes granted per window; such a
// request may act on the calling window only.
bool is_window_change(std::string_view command);

// The opener's address scope: mailto:, tel:, http:// and https:// addresses.
bool opener_url_allowed(std::string_view url);

}  // namespace tavlet::host
