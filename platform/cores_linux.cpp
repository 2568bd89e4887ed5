// The cores a process may run on, on Linux: those of its affinity mask,
// which taskset and container limits set, not every core of the machine.

#include <sched.h>

#include <thread>

#include "platform/platform.h"

namespace drs {

int coresAllowed() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int cores = CPU_COUNT(&allowed);
    if (cores > 0) return cores;
  }
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace drs
