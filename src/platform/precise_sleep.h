#pragma once
// Sleeping to an absolute time on the recorders' clock (`qpc_now_ns`). Any thread.
#include <cstdint>

namespace tavlet::platform {

// Sleeps until the clock reads at least `deadline_ns` (absolute, no drift from
// repeated relative sleeps). Returns at once for a past deadline.
void sleep_until_ns(uint64_t deadline_ns);

// A processor hint for busy-wait loops (lets the sibling hyper-thread run).
void cpu_relax();

}  // namespace tavlet::platform
