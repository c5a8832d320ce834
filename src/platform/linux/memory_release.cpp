#include "platform/memory_release.h"

#include <malloc.h>

namespace tavlet::platform {

void return_large_blocks_to_the_system() {
  // A fixed bound also stops the library from moving it.
  constexpr int kMappedFromBytes = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
  // Fixing that bound also fixes the heap's own trim bound at 128 KiB: a
  // thread that frees and makes again a few hundred KiB of smaller blocks
  // every frame (the export's overlay pictures) would hand the pages back and
  // fault them in zeroed again each time. Smaller blocks keep up to this much
  // free at the top of each heap; large blocks still go back when freed.
  constexpr int kKeptAtTheTopBytes = 16 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeptAtTheTopBytes);
}

}  // namespace tavlet::platform
