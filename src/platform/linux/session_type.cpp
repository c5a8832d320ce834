/*
 * Tells Wayland from X11 sessions using two environment variables, with the decision kept apart
 * from the lookup.
 */
#include "platform/session_type.h"

#include <cstdlib>
#include <string_view>

namespace tavlet::platform {

SessionType session_type_from(const char* wayland_display, const char* xdg_session_type) {
  // A set but empty WAYLAND_DISPLAY counts as absent; a null or any other value falls through to
  // X11.
  if (wayland_display != nullptr && *wayland_display != '\0') return SessionType::Wayland;
  if (xdg_session_type != nullptr && std::string_view(xdg_session_type) == "wayland") return SessionType::Wayland;
  return SessionType::X11;
}

SessionType current_session_type() {
  return session_type_from(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

}  // namespace tavlet::platform
