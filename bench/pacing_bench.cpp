// How closely playback holds the frame rate: for two 1920x1080 clips at each
// common rate, and for a 2160p60 HEVC 10-bit pair (where the ffmpeg tool
// with libx265 is there), the mean rate of passes over ten seconds of the
// real loop in the real window, as a ratio to the rate the first clip
// reports, and the passes that came more than half a frame late; then the
// same over the second half of those ten seconds, by when the store holds
// what it keeps and decoding no longer takes memory new to the process.
// Each pair runs twice: alone, and (" +m") with every pair's metrics
// measured in the background, as the program measures them.
//
// Run under X (Xvfb will do): build/bench/dualreelscope_pacing_bench, under
// `taskset -c LIST` for the cores it is to run on; `--only RATE` (e.g.
// "2160p60 10b") runs one case, and `--cache MIB` gives both videos' frames
// that budget.

#include <cstdio>
#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench/common.h"
#include "player/loop.h"
#include "player/measures.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr double kMeasuredSeconds = 10.0;
constexpr double kSettleSeconds = 1.0;  // the window's first pictures
constexpr int kEsc = 27;
// A pass later than this many frame periods after the one before is late.
constexpr double kLatePeriods = 1.5;
constexpr int kHevcSeconds = 14;  // long enough to settle and measure
const cv::Size kFullHd(1920, 1080);

struct Rate {
  const char* name;
  double fps;
};

struct Measured {
  double rate = 0.0;
  int late = 0;
  // The same over the measured span's second half, once the store holds
  // what it keeps: until then each frame decoded takes memory new to the
  // process, which the system clears first.
  double laterRate = 0.0;
  int laterLate = 0;
};

// Plays until the measured span is over, counting the passes in it and
// those that came late.
Measured measurePasses(drs::PlayerState& state) {
  const double start = drs::bench::secondsNow();
  const double period = 1.0 / state.pacing.framesPerSecond;
  double measureStart = 0.0;
  double lastPass = 0.0;
  double laterStart = 0.0;
  int passes = 0;
  int laterPasses = 0;
  Measured measured;
  const auto realWait = state.screen.waitEvent;
  state.screen.waitEvent = [&](int delayMs, const drs::AwaitFrames& frames) {
    const int key = realWait(delayMs, frames);
    if (frames) return key;
    const double now = drs::bench::secondsNow();
    if (now - start < kSettleSeconds) return key;
    if (passes == 0) measureStart = now;
    const bool later = passes > 0 && now - measureStart >= kMeasuredSeconds / 2;
    if (later && laterPasses == 0) laterStart = now;
    const bool late = passes > 0 && now - lastPass > kLatePeriods * period;
    if (late) ++measured.late;
    if (late && laterPasses > 0) ++measured.laterLate;
    lastPass = now;
    ++passes;
    if (later) ++laterPasses;
    return now - measureStart >= kMeasuredSeconds ? kEsc : key;
  };
  std::ostringstream quiet;
  state.console = &quiet;
  drs::runPlayer(state);
  const double end = drs::bench::secondsNow();
  measured.rate = (passes - 1) / (end - measureStart);
  measured.laterRate = (laterPasses - 1) / (end - laterStart);
  return measured;
}

bool reportOnce(const std::string& name, const char* codec,
                const std::string& path1, const std::string& path2,
                std::optional<std::size_t> budget, bool measuring) {
  drs::PlayerState state;
  if (!drs::bench::openInWindow(state, path1, path2, budget)) {
    std::printf("%-12s the clips could not be opened\n", name.c_str());
    return false;
  }
  // The program's pass over every pair's metrics, in the background.
  if (measuring) drs::keepMeasuring(state);
  const double reported = state.pacing.framesPerSecond;
  const Measured measured = measurePasses(state);
  std::printf("%-12s %-6s %10.4f %10.4f %8.4f %6d %10.4f %8.4f %6d\n",
              name.c_str(), codec, reported, measured.rate,
              measured.rate / reported, measured.late, measured.laterRate,
              measured.laterRate / reported, measured.laterLate);
  std::fflush(stdout);
  cv::destroyAllWindows();
  return true;
}

// Each pair as it plays alone, and with the metrics measured beside it.
bool report(const char* name, const char* codec, const std::string& path1,
            const std::string& path2, std::optional<std::size_t> budget) {
  return reportOnce(name, codec, path1, path2, budget, false) &&
         reportOnce(std::string(name) + " +m", codec, path1, path2, budget,
                    true);
}

// A 2160p60 HEVC Main10 pair, as cameras and masters are delivered.
bool writeHevcPair(const drs::fixtures::TempDir& dir, std::string& first,
                   std::string& second) {
  first = dir.file("hevc_first.mp4");
  second = dir.file("hevc_second.mp4");
  const std::string source =
      "-f lavfi -i testsrc2=size=3840x2160:rate=60 -t " +
      std::to_string(kHevcSeconds) +
      " -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le "
      "-x265-params log-level=error ";
  return drs::fixtures::runFfmpeg(source + first) &&
         drs::fixtures::runFfmpeg(source + "-vf hue=h=40 " + second);
}

}  // namespace

int main(int argc, char** argv) {
  drs::readyForPlayback();
  const std::vector<Rate> rates = {{"24000/1001", 24000.0 / 1001.0},
                                   {"25", 25.0},
                                   {"30000/1001", 30000.0 / 1001.0},
                                   {"30", 30.0},
                                   {"50", 50.0},
                                   {"60", 60.0}};
  const std::optional<std::size_t> budget = drs::bench::budgetGiven(argc, argv);
  drs::fixtures::TempDir dir;
  std::printf(
      "pacing: mean passes per second over %.0f s, 1920x1080 pair, view 3, %d "
      "threads\n",
      kMeasuredSeconds, cv::getNumThreads());
  std::printf("%-12s %-6s %10s %10s %8s %6s %10s %8s %6s\n", "rate", "codec",
              "nominal", "measured", "ratio", "late", "2nd half", "ratio",
              "late");
  for (const Rate& rate : rates) {
    if (!drs::bench::pairChosen({rate.name, kFullHd}, argc, argv)) continue;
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
    if (codec.empty() ||
        !report(rate.name, codec.c_str(), path1, path2, budget))
      return 1;
  }
  constexpr const char* kHevcName = "2160p60 10b";
  if (!drs::bench::pairChosen({kHevcName, kFullHd}, argc, argv)) return 0;
  std::string hevc1;
  std::string hevc2;
  if (!writeHevcPair(dir, hevc1, hevc2)) {
    std::printf(
        "2160p60 HEVC 10-bit: no clip (the ffmpeg tool with libx265 "
        "is needed)\n");
    return 0;
  }
  return report(kHevcName, "HEVC", hevc1, hevc2, budget) ? 0 : 1;
}
