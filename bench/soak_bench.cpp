// A long run: 10,000 passes of the real loop in the real window, with view
// switches, zoom, pan, fit toggles, seeks and steps mixed in, and the
// resident memory after 1,000 and after 10,000 passes. It must not grow.
//
// Run under X (Xvfb will do): build/bench/dualreelscope_soak_bench

#include <array>
#include <cstdio>
#include <opencv2/highgui.hpp>
#include <sstream>

#include "app/startup.h"
#include "bench/common.h"
#include "player/loop.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kWarmPasses = 1000;
constexpr int kAllPasses = 10000;
constexpr int kKeyEvery = 7;  // passes between two keys
constexpr double kMostGrowth = 1.05;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
constexpr int kLeft = 0xFF51;
constexpr int kRight = 0xFF53;
constexpr std::array<int, 22> kKeys{'1', '2',    '3', '4', 'f', 'e', 'e', 'd',
                                    's', kRight, 'e', 'a', 'w', 'f', 'q', kLeft,
                                    'q', 'q',    'c', 'z', 'x', '3'};

}  // namespace

int main() {
  drs::readyForPlayback();
  drs::fixtures::TempDir dir;
  std::string path1;
  std::string path2;
  drs::bench::writeBenchClip(dir.file("first"),
                             {{640, 360}, 120, 30.0, drs::fixtures::kFirstReel},
                             path1);
  drs::bench::writeBenchClip(dir.file("second"),
                             {{480, 270}, 90, 25.0, drs::fixtures::kSecondReel},
                             path2);
  drs::PlayerState state;
  if (!drs::bench::openInWindow(state, path1, path2)) {
    std::printf("the clips could not be written or opened\n");
    return 1;
  }
  state.intent.frameDelayMs = 0;
  int passes = 0;
  long warmKb = 0;
  long endKb = 0;
  const auto realWait = state.screen.waitEvent;
  state.screen.waitEvent = [&](int, const drs::AwaitFrames& frames) {
    if (frames) return realWait(0, frames);
    realWait(1, {});
    ++passes;
    if (passes == kWarmPasses) warmKb = drs::bench::residentKb();
    if (passes == kAllPasses) {
      endKb = drs::bench::residentKb();
      return kEsc;
    }
    if (!state.intent.playing && passes % kKeyEvery != 0)
      return kSpace;  // paused at an end
    if (passes % kKeyEvery != 0) return -1;
    return static_cast<int>(kKeys[(passes / kKeyEvery) % kKeys.size()]);
  };
  std::ostringstream quiet;
  state.console = &quiet;
  drs::runPlayer(state);
  if (warmKb <= 0) {
    std::printf("resident memory cannot be read here\n");
    return 0;
  }
  const double growth =
      static_cast<double>(endKb) / static_cast<double>(warmKb);
  std::printf(
      "soak: %d passes, resident %ld KiB after %d, %ld KiB after %d: ratio "
      "%.4f (%s, at most %.2f)\n",
      passes, warmKb, kWarmPasses, endKb, kAllPasses, growth,
      growth <= kMostGrowth ? "holds" : "GROWS", kMostGrowth);
  return growth <= kMostGrowth ? 0 : 1;
}
