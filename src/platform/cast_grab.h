#pragma once
// Reading a screen cast's video from PipeWire: the stream the desktop's portal
// shares (see screen_cast.h), as a screen grabber like the X11 ones. Frames
// arrive when the screen changes (a still screen may send one in seconds); a
// grab hands over the newest one not yet taken, converted to the grabber
// interface's BGRA at the rectangle's size (scaled when the stream's differs).
//
// Threads: the grabber belongs to the thread that opened it, like every
// ScreenGrabber. It runs one PipeWire loop thread of its own, which it starts
// when opened and ends when destroyed; that thread only converts the newest
// buffer into a frame held for the next grab and publishes cursor positions.
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "platform/screen_grab.h"

namespace tavlet::platform {

struct CastStream {
  int pipewire_fd = -1;  // the portal's PipeWire connection; the grabber owns it from the call on
  uint32_t node_id = 0;
  // Ask for the cursor's position with each buffer and publish it as the
  // cast pointer (cast_pointer.h).
  bool cursor_metadata = false;
};

// `rect` is the monitor on the desktop: its size is the frame size grabs
// deliver, its origin places the cursor positions.
Result<std::unique_ptr<ScreenGrabber>> open_cast_grabber(CastStream stream, GrabRect rect);

}  // namespace tavlet::platform
