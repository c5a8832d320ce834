#pragma once
// The XShm + XDamage back-end (internal to the Linux layer).
#include <chrono>
#include <memory>

#include "platform/screen_grab.h"

namespace tavlet::platform::linux_grab {

struct XShmDamageOptions {
  // With "report non-empty" damage the server sends one notification and then
  // nothing while the damage stays; a lost one would freeze the grab. After this
  // long without a notification the grab takes the damage itself (re-arm).
  std::chrono::nanoseconds rearm_after = std::chrono::milliseconds(250);
  // Tests: the first this many notifications are read and ignored, as if lost.
  int lose_notifications = 0;
};

Result<std::unique_ptr<ScreenGrabber>> open_xshm_damage(GrabRect rect, XShmDamageOptions options = {});

}  // namespace tavlet::platform::linux_grab
