// Thread priorities where the threads that the decoder library starts do
// not take on the priority of the thread that starts them (Windows), or
// where lowering one thread lowers the whole process (macOS): every thread
// keeps the process's priority.

#include "platform/platform.h"

namespace drs {

void giveWayToTheLoop() {}

void runOnIdleTimeOnly() {}

}  // namespace drs
