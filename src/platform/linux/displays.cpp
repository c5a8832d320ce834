#include "platform/displays.h"

#include "platform/linux/x11_connection.h"

namespace tavlet::platform {

std::vector<MonitorInfo> list_monitors() {
  std::vector<MonitorInfo> monitors;
  auto display = x11::open_display();
  if (!display) return monitors;
  Display* dpy = display->get();
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(dpy, &event_base, &error_base) || !XRRQueryVersion(dpy, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5)) {
    // Without RandR 1.5 the whole root window is the one monitor.
    Screen* screen = DefaultScreenOfDisplay(dpy);
    monitors.push_back(MonitorInfo{.handle = 1,
                                   .rect = {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)},
                                   .primary = true,
                                   .device = "screen"});
    return monitors;
  }
  int count = 0;
  XRRMonitorInfo* infos = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &count);
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& info = infos[i];
    MonitorInfo monitor;
    monitor.handle = static_cast<uint64_t>(info.name);
    monitor.rect = {info.x, info.y, info.x + info.width, info.y + info.height};
    monitor.primary = info.primary != 0;
    if (char* name = XGetAtomName(dpy, info.name)) {
      monitor.device = name;
      XFree(name);
    }
    monitors.push_back(std::move(monitor));
  }
  if (infos != nullptr) XRRFreeMonitors(infos);
  return monitors;
}

}  // namespace tavlet::platform
