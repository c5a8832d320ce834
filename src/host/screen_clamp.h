#pragma once
// Keeping a small window (the recorder bar) on the screen it is on, whatever
// a drag or the window manager did to it. Toolkit-free: rectangles in
// desktop pixels, right and bottom exclusive.
#include <optional>
#include <span>

namespace tavlet::host {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The screen the window belongs to: the one holding its centre, else the one
// it overlaps most, else `last` (the screen it was last seen on, when still
// listed), else the first. Nothing without screens.
std::optional<size_t> owning_screen(const ScreenRect& window, std::span<const ScreenRect> screens,
                                    std::optional<size_t> last);

// The window moved the least distance that puts it wholly inside `screen`
// (its top-left corner when it is larger than the screen).
ScreenRect kept_inside(const ScreenRect& window, const ScreenRect& screen);

}  // namespace tavlet::host
