#include "platform/cast_pointer.h"

#include <atomic>

namespace tavlet::platform {
namespace {

// One word, so that a reader never sees half of a position: x and y in the
// low 62 bits (31 each, offset to stay positive), bit 63 set while valid.
std::atomic<uint64_t> g_pointer{0};
constexpr uint64_t kValid = 1ull << 63;
constexpr int64_t kOffset = 1ll << 30;
constexpr uint64_t kMask = (1ull << 31) - 1;

}  // namespace

std::optional<ScreenPoint> pointer_from_cast_cursor(const CastCursor& cursor, int32_t stream_width,
                                                    int32_t stream_height, const GrabRect& monitor) {
  if (cursor.id == 0 || stream_width <= 0 || stream_height <= 0) return std::nullopt;
  if (cursor.x < 0 || cursor.y < 0 || cursor.x >= stream_width || cursor.y >= stream_height) return std::nullopt;
  // A stream scaled from the monitor (HiDPI, or a size the desktop chose)
  // maps back to the monitor's pixels.
  const int64_t x = static_cast<int64_t>(cursor.x) * monitor.width / stream_width;
  const int64_t y = static_cast<int64_t>(cursor.y) * monitor.height / stream_height;
  return ScreenPoint{static_cast<int32_t>(monitor.x + x), static_cast<int32_t>(monitor.y + y)};
}

void publish_cast_pointer(ScreenPoint point) {
  const uint64_t x = static_cast<uint64_t>(point.x + kOffset) & kMask;
  const uint64_t y = static_cast<uint64_t>(point.y + kOffset) & kMask;
  g_pointer.store(kValid | (x << 31) | y, std::memory_order_relaxed);
}

void clear_cast_pointer() { g_pointer.store(0, std::memory_order_relaxed); }

std::optional<ScreenPoint> cast_pointer() {
  const uint64_t word = g_pointer.load(std::memory_order_relaxed);
  if ((word & kValid) == 0) return std::nullopt;
  const auto x = static_cast<int64_t>((word >> 31) & kMask) - kOffset;
  const auto y = static_cast<int64_t>(word & kMask) - kOffset;
  return ScreenPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

}  // namespace tavlet::platform
