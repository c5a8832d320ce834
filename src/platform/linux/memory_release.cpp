#include "platform/memory_release.h"

#include <malloc.h>

namespace tavlet::platform {

void return_large_blocks_to_the_system() {
  // A fixed bound also stops the library from moving it.
  constexpr int kMappedFromBytes = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
}

}  // namespace tavlet::platform
