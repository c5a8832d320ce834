/*
 * Builds the list of recordable sources from the monitors and maps a source id back to a monitor,
 * its handle or its rectangle, and to the even-sized rectangle a capture copies. Ids and parser
 * must agree: capture_sources_from names display k "display_k", which source_index reads back as
 * k.
 */
#include "capture/capture_sources.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "capture/screen_cast_capture.h"
#include "platform/session_type.h"

namespace tavlet::capture {
namespace {

// The absolute difference is computed in 64 bits, so a rectangle spanning the int32 range cannot
// overflow; e.g. left -1920 and right 0 give 1920.
uint32_t extent(int32_t low, int32_t high) {
  return static_cast<uint32_t>(std::llabs(static_cast<long long>(high) - static_cast<long long>(low)));
}

const platform::MonitorInfo* monitor_for(const std::vector<platform::MonitorInfo>& monitors,
                                         std::string_view source_id) {
  if (monitors.empty()) return nullptr;
  uint32_t index = source_index(source_id);
  // An index past the end falls back to the first monitor, as does any id source_index cannot
  // parse, since it returns 0; e.g. "display_7" with two monitors picks monitors[0].
  return index < monitors.size() ? &monitors[index] : &monitors.front();
}

}  // namespace

std::vector<CaptureSource> capture_sources_from(const std::vector<platform::MonitorInfo>& monitors) {
  std::vector<CaptureSource> sources;
  for (const auto& monitor : monitors) {
    // number is 1-based for the visible name, while the id keeps the 0-based index that
    // source_index expects.
    size_t number = sources.size() + 1;
    CaptureSource source;
    source.id = fmt::format("display_{}", number - 1);
    source.name = monitor.primary ? fmt::format("Display {} (Primary)", number)
                                  : fmt::format("Display {} ({})", number, monitor.device);
    source.source_type = "display";
    source.width = extent(monitor.rect.left, monitor.rect.right);
    source.height = extent(monitor.rect.top, monitor.rect.bottom);
    sources.push_back(std::move(source));
  }
  // An empty monitor list still yields one display entry with a 1920x1080 placeholder, so the list
  // is never empty.
  if (sources.empty()) sources.push_back({"display_0", "Primary Display (1920x1080)", "display", 1920, 1080});
  sources.push_back({"window_active", "Active Window Capture", "window", 1280, 720});
  sources.push_back({"crop_region", "Custom Region Crop (Area)", "region", 1280, 720});
  return sources;
}

std::vector<CaptureSource> get_capture_sources() {
  // A Wayland desktop shares one screen, the one chosen in its own dialog.
  if (platform::current_session_type() == platform::SessionType::Wayland)
    return cast_capture_sources(platform::list_monitors());
  return capture_sources_from(platform::list_monitors());
}

nlohmann::ordered_json capture_sources_json(const std::vector<CaptureSource>& sources) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const CaptureSource& source : sources) {
    nlohmann::ordered_json entry;
    entry["id"] = source.id;
    entry["name"] = source.name;
    entry["source_type"] = source.source_type;
    entry["width"] = source.width;
    entry["height"] = source.height;
    array.push_back(std::move(entry));
  }
  return array;
}

uint32_t source_index(std::string_view source_id) {
  constexpr std::string_view prefix = "display_";
  if (!source_id.starts_with(prefix)) return 0;
  std::string_view rest = source_id.substr(prefix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  // Only one leading '+' is accepted; a second sign, as in "display_+-1", or nothing after the
  // prefix gives 0.
  if (rest.empty() || rest.front() == '+' || rest.front() == '-') return 0;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // A number too large for uint32, or trailing characters as in "display_1x", also gives 0 rather
  // than a partial value.
  if (error != std::errc() || end != rest.data() + rest.size()) return 0;
  return value;
}

uint64_t monitor_handle_for_source(std::string_view source_id) {
  auto monitors = platform::list_monitors();
  const auto* monitor = monitor_for(monitors, source_id);
  return monitor != nullptr ? monitor->handle : 0;
}

platform::MonitorRect monitor_rect_from(const std::vector<platform::MonitorInfo>& monitors,
                                        std::string_view source_id) {
  const auto* monitor = monitor_for(monitors, source_id);
  return monitor != nullptr ? monitor->rect : platform::MonitorRect{0, 0, 1920, 1080};
}

platform::MonitorRect monitor_rect_for_source(std::string_view source_id) {
  return monitor_rect_from(platform::list_monitors(), source_id);
}

platform::GrabRect capture_rect_from(const platform::MonitorRect& monitor) {
  // Drops one from an odd extent and caps the result at INT32_MAX - 1, an even value that fits in
  // int32; e.g. left 0 and right 1365 give 1364.
  auto even = [](int32_t low, int32_t high) {
    int64_t extent = std::llabs(static_cast<int64_t>(high) - static_cast<int64_t>(low));
    return static_cast<int32_t>(std::min<int64_t>(extent - extent % 2, INT32_MAX - 1));
  };
  return {monitor.left, monitor.top, even(monitor.left, monitor.right), even(monitor.top, monitor.bottom)};
}

}  // namespace tavlet::capture
