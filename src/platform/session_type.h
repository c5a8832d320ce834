#pragma once
// Which display server the desktop session runs: the screen is read through
// XShm on X11 and through the screen-cast portal and PipeWire on Wayland,
// where the X root window (XWayland's) holds no picture. Any thread.

namespace tavlet::platform {

enum class SessionType { None, X11, Wayland };

// Wayland when `wayland_display` (WAYLAND_DISPLAY) is non-empty or
// `xdg_session_type` (XDG_SESSION_TYPE) is "wayland"; X11 otherwise. Either
// may be null (unset).
SessionType session_type_from(const char* wayland_display, const char* xdg_session_type);

// The choice for this process's environment.
SessionType current_session_type();

}  // namespace tavlet::platform
