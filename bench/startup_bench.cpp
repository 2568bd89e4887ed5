// How long the first picture takes, from the moment the program is
// started: each start a process of its own, timed in phases (the videos
// opened, the window made, the first frames decoded, the first pair on
// screen) on the machine's one clock. The program's order, the window made
// while the videos decode their first frames, is run in turns with the
// order before it (each video opened and its first frame decoded, one
// after the other, then the window), on 1080p and 2160p H.264 pairs.
// Where mpv is installed, the same pairs side by side in it are timed too,
// from its start to its first picture drawn (by its own log of that), in
// its X11 output.
//
// build/bench/dualreelscope_startup_bench runs every case on all cores and
// on the first two the process may run on (or on each --cores LIST given,
// as taskset -c takes it); --only 1080p or --only 2160p runs one pair.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench/common.h"
#include "platform/clock.h"
#include "player/loop.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kRounds = 7;  // of each order, in turns
constexpr int kClipFrames = 48;
constexpr double kFps = 24.0;
constexpr int kKeyInterval = 24;

// One start, in a process of its own: prints the clock at each phase.
int startOnce(const std::string& order, const std::string& a,
              const std::string& b) {
  drs::PlayerState state;
  state.videos[0].path = a;
  state.videos[1].path = b;
  const std::size_t budget = drs::defaultFrameBudget();
  const double entered = drs::bench::steadyMs();
  double opened = 0.0;
  double window = 0.0;
  double decoded = 0.0;
  if (order == "overlapped") {
    if (!drs::startReels(state, budget)) return 1;
    opened = drs::bench::steadyMs();
    state.clock = drs::systemClock();
    drs::prepareState(state);
    state.screen = drs::windowScreen(state.windowTitle);
    window = drs::bench::steadyMs();
    drs::shareMemory(state, drs::timedBudget(state));
    decoded = drs::bench::steadyMs();
  } else {
    for (drs::VideoState& video : state.videos) {
      if (!video.reel.open(video.path, budget / 2)) return 1;
      (void)video.reel.frameSize();  // its first frame, before the next
    }
    opened = drs::bench::steadyMs();
    drs::shareMemory(state, drs::timedBudget(state));
    decoded = drs::bench::steadyMs();
    state.clock = drs::systemClock();
    drs::prepareState(state);
    state.screen = drs::windowScreen(state.windowTitle);
    window = drs::bench::steadyMs();
  }
  drs::runOneEvent(state);  // the first pair, shown
  const double shown = drs::bench::steadyMs();
  std::printf("%.3f %.3f %.3f %.3f %.3f\n", entered, opened, window, decoded,
              shown);
  std::fflush(stdout);
  std::_Exit(0);  // as the program ends, not waiting for its threads
}

struct Phases {
  double entered = 0.0;  // main() reached: the libraries loaded
  double opened = 0.0;
  double window = 0.0;
  double decoded = 0.0;
  double shown = 0.0;
};

// Runs one start and reads its phases, from the moment before it began.
bool timeStart(const std::string& command, Phases& phases) {
  const double started = drs::bench::steadyMs();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  double at[5] = {};
  const bool read = std::fscanf(pipe, "%lf %lf %lf %lf %lf", &at[0], &at[1],
                                &at[2], &at[3], &at[4]) == 5;
  if (pclose(pipe) != 0 || !read) return false;
  phases = {at[0] - started, at[1] - started, at[2] - started, at[3] - started,
            at[4] - started};
  return true;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// mpv's first picture drawn, by its own log, from the moment before it
// was started; nothing where mpv is not there.
bool timeMpv(const std::string& cores, const std::string& a,
             const std::string& b, const std::string& log, double& ms) {
  const std::string command =
      cores + "timeout 60 mpv --no-config --really-quiet --no-audio " +
      // The output that works under Xvfb: its default falls back to SDL
      // after the GPU output fails, which costs most of a second.
      "--vo=x11 " + "--log-file=" + log +
      " --lavfi-complex='[vid1][vid2]hstack[vo]' " + "--external-file=" + b +
      " " + a + " --frames=1 >/dev/null 2>&1";
  const double started = drs::bench::steadyMs();
  if (std::system(command.c_str()) != 0) return false;
  const double ended = drs::bench::steadyMs();
  // Its log stamps each line in seconds since its own clock began, after
  // its libraries were loaded: the first picture counts from the start as
  // the time it ended, less its log's time from that picture to its last
  // line.
  std::ifstream in(log);
  std::string line;
  double firstShown = -1.0;
  double last = -1.0;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != '[') continue;
    last = std::atof(line.c_str() + 1);
    if (firstShown < 0.0 &&
        line.find("first video frame after restart shown") !=
            std::string::npos) {
      firstShown = last;
    }
  }
  if (firstShown < 0.0) return false;
  ms = ended - started - (last - firstShown) * drs::kMsPerSecond;
  return ms > 0.0;
}

void compare(const std::string& self, const std::string& cores,
             const std::string& a, const std::string& b,
             const std::string& log) {
  std::vector<double> overlapped;
  std::vector<double> inTurn;
  std::vector<Phases> phases;
  for (int round = 0; round < kRounds; ++round) {
    for (const char* order : {"overlapped", "in-turn"}) {
      Phases one;
      const std::string command = cores + "\"" + self + "\" --start " + order +
                                  " \"" + a + "\" \"" + b + "\"";
      if (!timeStart(command, one)) {
        std::printf("  %s: failed\n", order);
        return;
      }
      (std::string(order) == "overlapped" ? overlapped : inTurn)
          .push_back(one.shown);
      if (std::string(order) == "overlapped") phases.push_back(one);
    }
  }
  const auto phase = [&](double Phases::*field) {
    std::vector<double> values;
    for (const Phases& one : phases) values.push_back(one.*field);
    return median(values);
  };
  std::printf(
      "  as the program starts (median ms from the start): main %.0f, "
      "videos opened %.0f, window made %.0f, first frames %.0f, first "
      "pair shown %.0f\n",
      phase(&Phases::entered), phase(&Phases::opened), phase(&Phases::window),
      phase(&Phases::decoded), phase(&Phases::shown));
  const double ours = median(overlapped);
  const double before = median(inTurn);
  std::printf(
      "  first pair shown: %.0f ms, in turn as before %.0f ms (ratio "
      "%.2f)\n",
      ours, before, before > 0.0 ? ours / before : 0.0);
  std::vector<double> mpv;
  for (int round = 0; round < kRounds; ++round) {
    double ms = 0.0;
    if (!timeMpv(cores, a, b, log, ms)) break;
    mpv.push_back(ms);
  }
  if (mpv.empty()) {
    std::printf("  mpv: not installed or not timed, ours alone\n");
    return;
  }
  std::printf("  mpv's first picture: %.0f ms (ours to mpv's %.2f)\n",
              median(mpv), ours / median(mpv));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--start")
    return startOnce(argv[2], argv[3], argv[4]);
  drs::fixtures::TempDir dir;
  for (const drs::bench::BenchPair& pair : drs::bench::steppedPairs()) {
    if (!drs::bench::pairChosen(pair, argc, argv)) continue;
    const std::string a = dir.file(std::string(pair.name) + "-a.mp4");
    const std::string b = dir.file(std::string(pair.name) + "-b.mp4");
    if (!drs::bench::writeLongGopClip(a, {pair.size, kClipFrames, kFps, 0},
                                      kKeyInterval) ||
        !drs::bench::writeLongGopClip(b, {pair.size, kClipFrames, kFps, 1},
                                      kKeyInterval)) {
      std::printf("the clips could not be written: is ffmpeg installed?\n");
      return 1;
    }
    for (const std::string& cores : drs::bench::coreSets(argc, argv)) {
      drs::bench::printPairHeading(pair, cores);
      compare(argv[0], cores, a, b, dir.file("mpv.log"));
    }
  }
  return 0;
}
