// Threads on POSIX systems: the vision library counts the cores that the
// process may run on itself.

#include "platform/platform.h"

namespace drs {

void fitLibraryThreads() {}

}  // namespace drs
