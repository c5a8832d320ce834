#pragma once
// Copying the screen into a caller's frame buffer. Back-ends are opened in a
// fixed order by the frame grabber; each open gives a grabber or an error text,
// each grab gives a new image, no new image, or an error text.
//
// Frame format: BGRA bytes, rows top to bottom, width x 4 bytes a row with no
// gap. A grabber belongs to the thread that opened it (it owns that thread's
// display connection) and must be used and destroyed on that thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tavlet::platform {

enum class GrabBackend {
  None,
  XShmDamage,  // shared-memory grab that waits for damage in the rectangle
  XGetImage,   // plain request per grab; no waiting for changes
};

// Desktop rectangle to copy; width and height positive.
struct GrabRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

enum class GrabStatus { None, NewImage, NoNewImage, Error };

struct GrabOutcome {
  GrabStatus status = GrabStatus::None;
  std::string error;  // for Error
};

class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;
  // Copies the rectangle into `buffer` (at most buffer.size() bytes are written).
  // XShmDamage waits up to `timeout` for a change inside the rectangle and
  // answers NoNewImage when there was none; XGetImage copies at once but never
  // more often than once per `timeout`, so a tight loop does not burn a core.
  // On NoNewImage or Error the buffer is untouched.
  virtual GrabOutcome grab(std::span<std::byte> buffer, std::chrono::nanoseconds timeout) = 0;
};

// Opens a back-end for `rect` on a connection of the calling thread.
Result<std::unique_ptr<ScreenGrabber>> open_screen_grabber(GrabBackend backend, GrabRect rect);

// One immediate copy of `rect` (own short-lived connection), for filling a
// frame buffer before any grabber runs.
Status grab_screen_once(GrabRect rect, std::span<std::byte> buffer);

}  // namespace tavlet::platform
