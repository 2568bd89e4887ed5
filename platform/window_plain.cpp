// Window systems whose window shows the program's picture as it is, with
// no view of its own to zoom or pan (Windows, and any without Qt).

#include "platform/platform.h"

namespace drs {

bool keepWindowViewOurs(WheelSink /*onWheel*/) { return false; }

}  // namespace drs
