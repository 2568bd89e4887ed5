// The machine's memory on POSIX systems (Linux, the BSDs, macOS).

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/platform.h"

namespace drs {
namespace {

constexpr std::uint64_t kBytesPerKiB = 1024;

// Linux tells what can be taken without swapping, the page cache that can
// be given back included; the free pages alone leave that out.
std::uint64_t linuxAvailableBytes() {
  std::ifstream info("/proc/meminfo");
  std::string field;
  std::uint64_t kib = 0;
  std::string unit;
  while (info >> field >> kib >> unit) {
    if (field == "MemAvailable:") return kib * kBytesPerKiB;
  }
  return 0;
}

}  // namespace

std::uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) *
         static_cast<std::uint64_t>(pageSize);
}

std::uint64_t availableMemoryBytes() {
  if (const std::uint64_t bytes = linuxAvailableBytes(); bytes > 0)
    return bytes;
#ifdef _SC_AVPHYS_PAGES
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    return static_cast<std::uint64_t>(pages) *
           static_cast<std::uint64_t>(pageSize);
  }
#endif
  return 0;
}

void* takePages(std::size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void givePagesBack(void* pages, std::size_t bytes) {
  if (pages != nullptr) munmap(pages, bytes);
}

}  // namespace drs
