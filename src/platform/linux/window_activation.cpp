/*
 * Brings an X11 window forward: if the window manager advertises _NET_ACTIVE_WINDOW it is asked
 * through a client message, otherwise the window is raised and focused directly.
 */
#include "platform/window_activation.h"

#include <fmt/format.h>

#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>

namespace tavlet::platform {
namespace {

// True when the running window manager takes _NET_ACTIVE_WINDOW requests.
bool manager_activates(Display* display, Window root) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads up to 4096 items; a missing property or failed read counts as no support.
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) !=
          Success ||
      data == nullptr) {
    return false;
  }
  bool found = false;
  // Only format 32 holds atoms, which Xlib returns as longs, the size of Atom.
  if (format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == active;
  }
  XFree(data);
  return found;
}

}  // namespace

Status activate_window(uint64_t native_id) {
  auto display = x11::open_display();
  if (!display) return std::unexpected(display.error());
  Display* d = display->get();
  const Window window = static_cast<Window>(native_id);
  const Window root = DefaultRootWindow(d);
  // Errors from a stale window id are collected here instead of reaching the global handler.
  x11::ErrorTrap trap(d);
  if (manager_activates(d, root)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a request on the user's behalf
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks so the window manager, which selects
    // redirection there, receives it.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
  }
  // finish syncs, so errors from the requests above are known before returning.
  if (auto error = trap.finish()) return fail("cannot bring the window forward: {}", *error);
  return {};
}

}  // namespace tavlet::platform
