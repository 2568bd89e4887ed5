// Threads and waits on POSIX systems: the vision library counts the cores
// that the process may run on itself, and a short wait lasts what it asks.

#include "platform/platform.h"

namespace drs {

void fitLibraryThreads() {}

void keepWaitsFine() {}

}  // namespace drs
