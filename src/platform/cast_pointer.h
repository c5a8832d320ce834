#pragma once
// Pointer positions from a screen cast's cursor metadata. On Wayland no
// program may ask where the pointer is; a portal stream in metadata mode
// carries it with its buffers instead. The stream's reader publishes each
// position here and the input tracker's cursor sampler reads it, preferring
// it over the display server's answer while a cast runs. Any thread.
#include <cstdint>
#include <optional>

#include "platform/input_events.h"
#include "platform/screen_grab.h"

namespace tavlet::platform {

// The cursor as one buffer's metadata gives it (SPA_META_Cursor): id 0 means
// the buffer brings no news of the cursor; the position is its hotspot in the
// stream's pixels.
struct CastCursor {
  uint32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Where the pointer is on the desktop, in screen pixels: the stream of
// `stream_width` x `stream_height` pixels shows the monitor at `monitor`
// (its origin on the desktop and its size). Nothing when the buffer brings
// no position or the pointer lies off this monitor.
std::optional<ScreenPoint> pointer_from_cast_cursor(const CastCursor& cursor, int32_t stream_width,
                                                    int32_t stream_height, const GrabRect& monitor);

// The latest published position; nothing while no cast tells one.
void publish_cast_pointer(ScreenPoint point);
void clear_cast_pointer();
std::optional<ScreenPoint> cast_pointer();

}  // namespace tavlet::platform
