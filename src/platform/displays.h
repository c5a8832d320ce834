#pragma once
// The monitors of the desktop (XRandR 1.5 monitors on Linux). Any thread; each
// call opens its own short-lived display connection, so no caller shares one.
#include <cstdint>
#include <string>
#include <vector>

namespace tavlet::platform {

// Desktop coordinates in pixels; right and bottom are exclusive.
struct MonitorRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct MonitorInfo {
  uint64_t handle = 0;  // stable per monitor while the layout stays (the monitor's name atom)
  MonitorRect rect;
  bool primary = false;
  std::string device;   // output name ("screen", "HDMI-1", or the name given to a virtual monitor)
};

// Every monitor in enumeration order; empty when no display can be opened or
// the server reports none. Never fails.
std::vector<MonitorInfo> list_monitors();

}  // namespace tavlet::platform
