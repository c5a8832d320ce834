#pragma once
// Leaving some top-level windows (the program's own floating ones) out of
// grabbed screen images. The display keeps every top-level window's content
// readable by itself, so after a grab the rectangles those windows covered are
// drawn again from the windows below them (and the desktop background where
// there is none). Only those rectangles cost anything per frame.
//
// Belongs to the thread that opened it (it owns that thread's own display
// connection) and is used beside a ScreenGrabber of the same rectangle, in
// this order per grab: before_grab(), the grab, cover() when the grab gave a
// new image.
#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"
#include "platform/screen_grab.h"

namespace tavlet::platform {

class WindowExclusion {
 public:
  virtual ~WindowExclusion() = default;
  // The windows to leave out from now on, by native id; a window that does not
  // exist or is not shown is skipped. Nothing is left out until this is called.
  virtual void set_windows(std::span<const uint64_t> window_ids) = 0;
  // Notes where the windows stand just before a grab, so that a window that
  // moves while the image is taken is covered at both places.
  virtual void before_grab() = 0;
  // Draws over `frame` (the grab of the rectangle, in the format of
  // screen_grab.h) what lies below every rectangle the windows covered before
  // or after the grab. On an error the frame may hold a part of the windows.
  virtual Status cover(std::span<std::byte> frame) = 0;
};

// Starts leaving windows out of grabs of `rect` on a connection of the calling
// thread. Fails, with the reason, where the display cannot keep the content
// of covered windows (no Composite extension).
Result<std::unique_ptr<WindowExclusion>> open_window_exclusion(GrabRect rect);

// Whether open_window_exclusion() can work on this display: ok, or the reason
// it cannot. Any thread (own short-lived connection).
Status window_exclusion_available();

}  // namespace tavlet::platform
