// How closely playback holds the frame rate: for two 1920x1080 clips at each
// common rate, the mean rate of passes over ten seconds of the real loop in
// the real window, as a ratio to the rate the first clip reports.
//
// Run under X (Xvfb will do): build/bench/dualreelscope_pacing_bench

#include <cstdio>
#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <sstream>
#include <vector>

#include "bench/common.h"
#include "player/loop.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr double kMeasuredSeconds = 10.0;
constexpr double kSettleSeconds = 1.0;  // the window's first pictures
constexpr int kEsc = 27;
const cv::Size kFullHd(1920, 1080);

struct Rate {
  const char* name;
  double fps;
};

// Plays until the measured span is over, counting the passes in it.
double measuredPassRate(drs::PlayerState& state) {
  const double start = drs::bench::secondsNow();
  double measureStart = 0.0;
  int passes = 0;
  const auto realWait = state.screen.waitEvent;
  state.screen.waitEvent = [&](int delayMs, const drs::AwaitFrames& frames) {
    const int key = realWait(delayMs, frames);
    if (frames) return key;
    const double now = drs::bench::secondsNow();
    if (now - start < kSettleSeconds) return key;
    if (passes == 0) measureStart = now;
    ++passes;
    return now - measureStart >= kMeasuredSeconds ? kEsc : key;
  };
  std::ostringstream quiet;
  state.console = &quiet;
  drs::runPlayer(state);
  return (passes - 1) / (drs::bench::secondsNow() - measureStart);
}

}  // namespace

int main() {
  const std::vector<Rate> rates = {{"24000/1001", 24000.0 / 1001.0},
                                   {"25", 25.0},
                                   {"30000/1001", 30000.0 / 1001.0},
                                   {"30", 30.0},
                                   {"50", 50.0},
                                   {"60", 60.0}};
  drs::fixtures::TempDir dir;
  std::printf(
      "pacing: mean passes per second over %.0f s, 1920x1080 pair, view 3, %d "
      "threads\n",
      kMeasuredSeconds, cv::getNumThreads());
  std::printf("%-12s %-6s %10s %10s %8s\n", "rate", "codec", "nominal",
              "measured", "ratio");
  for (const Rate& rate : rates) {
    const int frames =
        static_cast<int>(rate.fps * (kMeasuredSeconds + kSettleSeconds + 2.0));
    std::string path1;
    std::string path2;
    const std::string codec = drs::bench::writeBenchClip(
        dir.file("first"),
        {kFullHd, frames, rate.fps, drs::fixtures::kFirstReel}, path1);
    drs::bench::writeBenchClip(
        dir.file("second"),
        {kFullHd, frames, rate.fps, drs::fixtures::kSecondReel}, path2);
    drs::PlayerState state;
    if (codec.empty() || !drs::bench::openInWindow(state, path1, path2)) {
      std::printf("%-12s no clip could be written or opened\n", rate.name);
      return 1;
    }
    const double reported = state.pacing.framesPerSecond;
    const double measured = measuredPassRate(state);
    std::printf("%-12s %-6s %10.4f %10.4f %8.4f\n", rate.name, codec.c_str(),
                reported, measured, measured / reported);
    std::fflush(stdout);
    cv::destroyAllWindows();
  }
  return 0;
}
