#pragma once
// The one clock of every recorder and the input tracker: monotonic nanoseconds
// (CLOCK_MONOTONIC). Callable from any thread; never goes backwards.
#include <cstdint>

namespace tavlet::platform {

// Nanoseconds since an arbitrary fixed point; 0 only if the clock cannot be read.
uint64_t qpc_now_ns();

}  // namespace tavlet::platform
