// Asks the program's top-level window of a given title to close, as a window
// manager's close button does (WM_DELETE_WINDOW), on a display without a
// window manager. Hidden windows are found too.
//
//   window_close TITLE     exit status 0 when a request was sent, 1 otherwise
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The window's title as UTF-8 (_NET_WM_NAME), else its WM_NAME.
std::string title_of(Display* display, Window window) {
  std::string text;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) text.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  if (!text.empty()) return text;
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

bool send_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_close TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  int sent = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      if (title_of(display, children[i]) == argv[1] && send_close(display, children[i])) ++sent;
    }
    if (children != nullptr) XFree(children);
  }
  XFlush(display);
  XCloseDisplay(display);
  std::printf("%d\n", sent);
  return sent > 0 ? 0 : 1;
}
