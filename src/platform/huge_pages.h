#pragma once
// Large buffers filled once (a file read whole, an answer written whole) fault
// their memory in page by page; on a virtual machine each fault costs several
// microseconds, 50 ms for 20 MB. Asked before the first touch, the kernel
// backs such a buffer with 2 MB pages instead where it can. Any thread.
#include <cstddef>

namespace tavlet::platform {

// Advice only: nothing happens when the range holds no whole 2 MB page or the
// system declines.
void advise_huge_pages(void* data, size_t bytes);

}  // namespace tavlet::platform
