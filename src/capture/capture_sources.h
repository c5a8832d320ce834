#pragma once
// What can be recorded: the displays in enumeration order, then the two fixed
// entries "window_active" and "crop_region" (which record the first display).
// On Wayland, the one screen the desktop's portal shares (screen_cast_capture.h).
// A source id names a display by its number from 0 ("display_1").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/displays.h"
#include "platform/screen_grab.h"

namespace tavlet::capture {

struct CaptureSource {
  std::string id;
  std::string name;
  std::string source_type;  // "display", "window" or "region"
  uint32_t width = 0;
  uint32_t height = 0;
};

// The list the page offers; never fails and never empty.
std::vector<CaptureSource> get_capture_sources();
std::vector<CaptureSource> capture_sources_from(const std::vector<platform::MonitorInfo>& monitors);

// The answer of get_capture_sources: an array of objects with the keys id,
// name, source_type, width, height in this order.
nlohmann::ordered_json capture_sources_json(const std::vector<CaptureSource>& sources);

// "display_" followed by an unsigned 32-bit decimal number (one leading '+'
// allowed) gives that number; any other id gives 0.
uint32_t source_index(std::string_view source_id);

// The monitor a source records: the numbered one, else the first. The handle
// is 0 and the rectangle 0,0-1920,1080 when there is no monitor at all.
uint64_t monitor_handle_for_source(std::string_view source_id);
platform::MonitorRect monitor_rect_for_source(std::string_view source_id);
platform::MonitorRect monitor_rect_from(const std::vector<platform::MonitorInfo>& monitors, std::string_view source_id);

// The rectangle a capture copies: the monitor's origin and its size with an odd
// width or height decreased by 1 (the encoder's 4:2:0 frames need even sizes).
platform::GrabRect capture_rect_from(const platform::MonitorRect& monitor);

}  // namespace tavlet::capture
