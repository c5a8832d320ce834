/*
 * Finds which screen a window belongs to and moves a window back inside a screen, using only
 * rectangle arithmetic; owning_screen gives the index whose rectangle kept_inside then takes.
 */
#include "host/screen_clamp.h"

#include <algorithm>

namespace tavlet::host {
namespace {

bool holds(const ScreenRect& screen, int x, int y) {
  return x >= screen.x && x < screen.x + screen.width && y >= screen.y && y < screen.y + screen.height;
}

long long overlap(const ScreenRect& a, const ScreenRect& b) {
  // Width and height of the intersection; either is zero or negative when the rectangles do not
  // meet, which counts as no overlap.
  const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<size_t> owning_screen(const ScreenRect& window, std::span<const ScreenRect> screens,
                                    std::optional<size_t> last) {
  if (screens.empty()) return std::nullopt;
  // The centre rounds down: a window at x 10 and 5 wide has cx 12.
  const int cx = window.x + window.width / 2;
  const int cy = window.y + window.height / 2;
  for (size_t i = 0; i < screens.size(); ++i) {
    if (holds(screens[i], cx, cy)) return i;
  }
  std::optional<size_t> best;
  long long best_area = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    // The strict comparison keeps the earlier screen on a tie, and leaves best empty when nothing
    // overlaps.
    if (const long long area = overlap(window, screens[i]); area > best_area) {
      best_area = area;
      best = i;
    }
  }
  if (best) return best;
  if (last && *last < screens.size()) return last;
  return size_t{0};
}

ScreenRect kept_inside(const ScreenRect& window, const ScreenRect& screen) {
  ScreenRect kept = window;
  // The inner min pulls the right edge back to the screen's: screen x 0 and width 1920, window x
  // 1900 and width 200 gives 1720. The outer max wins when the window is wider, pinning its left
  // edge to the screen's.
  kept.x = std::max(screen.x, std::min(window.x, screen.x + screen.width - window.width));
  kept.y = std::max(screen.y, std::min(window.y, screen.y + screen.height - window.height));
  return kept;
}

}  // namespace tavlet::host
