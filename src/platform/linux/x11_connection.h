#pragma once
// One X11 connection per thread that talks to the server, with a process-wide
// error handler that never ends the process, and an owned XShm segment.
// Internal to the Linux layer (grabbers, displays, input tracking).
//
// Include this header after our own headers and instead of any X11 header: it
// pulls in the client libraries the layer uses and then removes Xlib's `Status`
// and `None` macros, which collide with our names (use kNone for X's None).
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#undef Status
#undef None

namespace tavlet::platform::x11 {

inline constexpr unsigned long kNone = 0L;

struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Opens a connection to $DISPLAY for the calling thread. The first call installs
// the error handlers: a refused request is recorded (see ErrorTrap) instead of
// ending the process, and a lost connection no longer calls exit().
Result<DisplayPtr> open_display();

// Collects protocol errors raised on this thread between its construction and
// finish(). Traps do not nest.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Syncs with the server and returns the first error's text, if any.
  std::optional<std::string> finish();
  // As finish(), without the round trip: for a caller whose last request
  // waited for a reply, by which the errors of all before it have arrived.
  std::optional<std::string> finish_after_reply();

 private:
  Display* display_;
  bool finished_ = false;
};

// An XImage whose pixels live in a shared-memory segment attached on both ends.
class ShmImage {
 public:
  static Result<ShmImage> create(Display* display, int width, int height);
  ShmImage(ShmImage&& other) noexcept;
  ShmImage& operator=(ShmImage&&) = delete;
  ShmImage(const ShmImage&) = delete;
  ~ShmImage();

  XImage* image() const { return image_; }

 private:
  ShmImage() = default;
  Display* display_ = nullptr;
  XImage* image_ = nullptr;
  // On the heap: the image keeps a pointer to it, which must survive moves.
  std::unique_ptr<XShmSegmentInfo> segment_ = std::make_unique<XShmSegmentInfo>();
  bool attached_ = false;
};

// True when the image bytes are B, G, R, X per pixel (32 bits, little-endian,
// red mask 0xff0000), the only layout the frame format takes without converting.
bool is_bgrx_image(const XImage* image);

// Copies `height` rows of `width` pixels from `image` (by its bytes per line)
// into a packed BGRA buffer, never past its end.
void copy_image_rows(const XImage* image, int width, int height, std::span<std::byte> buffer);

}  // namespace tavlet::platform::x11
