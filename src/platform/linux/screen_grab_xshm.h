#pragma once
// The XShm + XDamage back-end (internal to the Linux layer).
#include <memory>

#include "platform/screen_grab.h"

namespace tavlet::platform::linux_grab {

Result<std::unique_ptr<ScreenGrabber>> open_xshm_damage(GrabRect rect);

}  // namespace tavlet::platform::linux_grab
