// The heap's large blocks on the GNU C library.

#include <malloc.h>

#include <cstddef>

#include "platform/platform.h"

namespace drs {

void giveLargeBlocksBack() {
  // A 2160p picture's planes are 2 to 25 MiB; a block of 4 MiB and up is
  // then its own mapping. Left to itself the library raises this bound to
  // the largest block freed, and serves such blocks from its heaps.
  constexpr int kOwnMappingFrom = 4 << 20;
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
}

void giveFreedHeapBack() {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer serves every block from an allocator of its own, and
  // the library's trimming of the heaps it never gave out walked an arena
  // half made there, and crashed.
#else
  // Every heap, each thread's included, and each free page in their
  // middle, not only what lies free at their top.
  constexpr std::size_t kKeptAtTop = 0;
  malloc_trim(kKeptAtTop);
#endif
}

}  // namespace drs
