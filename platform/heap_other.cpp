// The heap's large blocks where the C library has no bound to set.

#include "platform/platform.h"

namespace drs {

void giveLargeBlocksBack() {}

void giveFreedHeapBack() {}

}  // namespace drs
