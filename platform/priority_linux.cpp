// Thread priorities on Linux, where a nice value belongs to each thread and
// passes to the threads it starts.

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>

#include "platform/platform.h"

namespace drs {
namespace {

// Far enough below the loop that a key's picture takes the cores from the
// decoders (two videos' decoders may run thirty threads) at once. Where the
// kernel groups each session's threads (autogroup, on by default), it
// weighs against the program's own threads alone; elsewhere decoding gives
// way to other programs' work too, so it is not set lower still.
constexpr int kGiveWay = 10;
constexpr int kLeastPriority = PRIO_MAX - 1;  // the highest nice value

}  // namespace

void giveWayToTheLoop() {
  // On Linux, "process" 0 here is the calling thread alone.
  const int now = getpriority(PRIO_PROCESS, 0);
  setpriority(PRIO_PROCESS, 0, std::min(now + kGiveWay, kLeastPriority));
}

void runOnIdleTimeOnly() {
  // On Linux, "process" 0 here is the calling thread alone; the threads it
  // starts take its policy.
  const sched_param none{};
  sched_setscheduler(0, SCHED_IDLE, &none);
}

}  // namespace drs
