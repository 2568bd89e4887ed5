// The cores a process may run on, where the system tells no affinity of
// its own: every core online.

#include <thread>

#include "platform/platform.h"

namespace drs {

int coresAllowed() {
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace drs
