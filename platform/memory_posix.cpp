// The machine's memory on POSIX systems (Linux, the BSDs, macOS).

#include <unistd.h>

#include "platform/platform.h"

namespace drs {

std::uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) *
         static_cast<std::uint64_t>(pageSize);
}

}  // namespace drs
