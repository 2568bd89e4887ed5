// Window systems whose window shows the program's picture as it is, with
// no view of its own to zoom or pan (Windows, and any without Qt).

#include "platform/platform.h"

namespace drs {

bool keepWindowViewOurs(WindowSinks /*sinks*/) { return false; }

bool deliverWindowEvents() { return false; }

}  // namespace drs
