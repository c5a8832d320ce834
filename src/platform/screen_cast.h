#pragma once
// The desktop's screen-cast portal (org.freedesktop.portal.ScreenCast on the
// session bus), for Wayland sessions where no program may read the screen by
// itself: the desktop asks the user which monitor to share (once: the choice is
// kept under a restore token), then hands over a PipeWire connection and the
// node of the shared monitor's video stream.
//
// Threads: open_screen_cast() blocks (a dialog may be shown) and may run on any
// thread; the session it gives is used by one thread at a time and ends when it
// is destroyed (the desktop then stops the stream).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"

namespace tavlet::platform {

// The portal's cursor modes (bits of AvailableCursorModes).
enum class CastCursorMode : uint32_t {
  None = 0,
  Hidden = 1,    // the picture holds no cursor
  Embedded = 2,  // the cursor is drawn into the picture
  Metadata = 4,  // no cursor in the picture; its position comes with each buffer
};

// Metadata where offered (the picture stays free of the cursor and its
// positions feed the tracking), else hidden (the editor draws its own cursor),
// else embedded; None when `available` offers none of them.
CastCursorMode choose_cursor_mode(uint32_t available);

enum class CastFailure {
  None,
  NoPortal,   // nothing on the session bus answers for the portal
  Refused,    // the portal answered 2: the desktop would not share
  Cancelled,  // the portal answered 1: the user closed its dialog
  TimedOut,   // no answer within the time allowed
  Failed,     // the bus or an answer failed otherwise
};

struct CastError {
  CastFailure kind = CastFailure::None;
  std::string reason;  // in words, for the log and the user
};

struct CastOptions {
  // From an earlier share: lets the desktop skip its dialog. Empty: ask.
  std::string restore_token;
  // Bound on each answer that needs no person (method replies, the session).
  std::chrono::milliseconds call_timeout{10'000};
  // Bound on the answer to Start, which may wait for the user's choice.
  std::chrono::milliseconds dialog_timeout{180'000};
};

class ScreenCastSession {
 public:
  virtual ~ScreenCastSession() = default;
  // A PipeWire connection for the stream (owned by the caller once taken;
  // -1 after the first call).
  virtual int take_pipewire_fd() = 0;
  virtual uint32_t node_id() const = 0;
  // The stream's size as the portal announced it (0 when it did not).
  virtual int32_t width_px() const = 0;
  virtual int32_t height_px() const = 0;
  virtual CastCursorMode cursor_mode() const = 0;
  // To keep for the next share; empty when the desktop gave none.
  virtual const std::string& restore_token() const = 0;
};

// CreateSession, SelectSources (one monitor, persist until revoked, the cursor
// mode above), Start and OpenPipeWireRemote on the session bus.
std::expected<std::unique_ptr<ScreenCastSession>, CastError> open_screen_cast(const CastOptions& options);

}  // namespace tavlet::platform
