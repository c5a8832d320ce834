#pragma once
// Bringing one of the program's windows forward when the user asks for it
// from outside (a second start of the program): raised and given the keyboard,
// through the window manager when one runs (which otherwise ignores a window
// that takes the focus by itself), directly when none does. GUI thread.
#include <cstdint>

#include "base/result.h"

namespace tavlet::platform {

// `native_id` is the window's X11 id; the window must be mapped.
Status activate_window(uint64_t native_id);

}  // namespace tavlet::platform
