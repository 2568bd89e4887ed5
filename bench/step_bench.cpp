// How long a key takes to show its frame: paused steps back and ahead,
// the first step back after a seek, a 3 s seek back, and the rewind at the
// end, on 1080p and 2160p H.264 pairs whose key frames are 250 frames
// apart, with the steps taken 240 frames past a key frame. Each key is
// timed from the moment the wait hands it to the loop until the loop shows
// the picture it leads to. Presses come as a person drums them, 25 a
// second. Beside the steps: a step back as the program made it before it
// kept frames, a seek to the frame before and a read, for both videos.
//
// build/bench/dualreelscope_step_bench runs every case on all cores and on
// the first two the process may run on (or on each --cores LIST given, as
// taskset -c takes it), each in a process of its own; --only 1080p or
// --only 2160p runs one pair. It needs the ffmpeg command to write its
// clips. DUALREELSCOPE_BENCH_SCREEN=1920x1080 fits the pictures to a
// screen of that size, as a window would.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/videoio.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "bench/common.h"
#include "platform/picture_fit.h"
#include "platform/screen.h"
#include "player/loop.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kKeyInterval = 250;
constexpr int kStepAt = 240;  // frames past the first key frame
constexpr int kClipFrames = 260;
constexpr int kMostShortFrames = 48;  // a pair that fits in the store
constexpr int kPresses = 30;
constexpr double kPressGapMs = 40.0;  // 25 presses a second
constexpr double kIdleMs = 1000.0;
constexpr double kFps = 24.0;
constexpr double kSeekSeconds = 3.0;
constexpr int kNoKey = -1;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
constexpr int kLeft = 0xFF51;
constexpr int kRight = 0xFF53;
double nowMs() { return drs::bench::steadyMs(); }

struct Press {
  double gapMs;  // after the key before
  int key;
  bool timed;  // its latency counts
  // Pressed once the picture the keys before lead to is shown, as a
  // person who waits for it.
  bool afterPicture = false;
};

// A screen that hands out the presses at their times, whether or not the
// frames the presses before want are there yet, and notes when each
// timed press is first shown.
struct Timing {
  std::vector<Press> presses;
  std::size_t next = 0;
  double lastKeyMs = 0.0;
  std::vector<double> unshownMs;  // timed presses not yet shown
  std::vector<double> latenciesMs;
  double lastPressMs = 0.0;
  double lastShownMs = 0.0;
  double latestPressMs = 0.0;  // the most a press came after its time
};

constexpr double kFramesLookMs = 100.0;

int deliver(Timing& timing) {
  const Press press = timing.presses[timing.next++];
  const double due = timing.lastKeyMs + press.gapMs;
  if (!press.afterPicture)
    timing.latestPressMs = std::max(timing.latestPressMs, nowMs() - due);
  timing.lastKeyMs = nowMs();
  if (press.timed) {
    timing.unshownMs.push_back(timing.lastKeyMs);
    timing.lastPressMs = timing.lastKeyMs;
  }
  return press.key;
}

void install(drs::PlayerState& state, Timing& timing) {
  state.screen.show = [&timing](const std::string&, const cv::Mat&) {
    const double now = nowMs();
    for (const double pressMs : timing.unshownMs)
      timing.latenciesMs.push_back(now - pressMs);
    timing.unshownMs.clear();
    timing.lastShownMs = now;
  };
  state.screen.waitEvent = [&timing](int, const drs::AwaitFrames& frames) {
    if (timing.next >= timing.presses.size()) {
      if (!frames) return kEsc;
      while (!frames(kFramesLookMs)) {
      }
      return drs::kFramesReady;
    }
    const Press& press = timing.presses[timing.next];
    if (frames && press.afterPicture) {
      while (!frames(kFramesLookMs)) {
      }
      return drs::kFramesReady;
    }
    const double due = timing.lastKeyMs + press.gapMs;
    if (frames) {
      if (frames(std::max(0.0, due - nowMs()))) return drs::kFramesReady;
    } else {
      while (nowMs() < due)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return deliver(timing);
  };
}

void add(std::vector<Press>& presses, int key, int times, double gapMs,
         bool timed) {
  for (int press = 0; press < times; ++press)
    presses.push_back({gapMs, key, timed});
}

// Plays `frames` frames on: each pass waits for its pair to be shown, as
// the frames wanted would otherwise run ahead of the pictures.
void playOn(std::vector<Press>& presses, int frames) {
  for (int frame = 0; frame < frames; ++frame)
    presses.push_back({0.0, kNoKey, false, true});
}

// Pauses once the picture that the presses before lead to is shown.
void pauseOnArrival(std::vector<Press>& presses) {
  presses.push_back({0.0, kSpace, false, true});
}

struct Result {
  std::vector<double> latenciesMs;
  drs::FrameIndex shown1 = 0;
  drs::FrameIndex shown2 = 0;
  double lastPressToPictureMs = 0.0;
  double latestPressMs = 0.0;
  double quitMs = 0.0;          // from Esc to the loop's end
  std::size_t budgetBytes = 0;  // for both videos' frames
};

// With DUALREELSCOPE_BENCH_SCREEN=WIDTHxHEIGHT, the pictures are fitted
// to a screen of that size as the window fits them, and composed ahead as
// in a window; else they are shown at their own size.
void fitToScreen(drs::PlayerState& state) {
  const char* screen = std::getenv("DUALREELSCOPE_BENCH_SCREEN");
  int width = 0;
  int height = 0;
  if (screen == nullptr || std::sscanf(screen, "%dx%d", &width, &height) != 2 ||
      width <= 0 || height <= 0)
    return;
  state.screen.fitPicture = [width, height](const std::string&,
                                            cv::Size picture, int belowRows) {
    return drs::shownSize(picture, {width, std::max(1, height - belowRows)});
  };
}

// Plays the presses, from kStepAt where `jump` (as a seek there leaves
// the videos), else from the start.
Result play(const std::string& path1, const std::string& path2,
            const std::vector<Press>& presses, bool jump = false) {
  drs::PlayerState state;
  state.videos[0].path = path1;
  state.videos[1].path = path2;
  if (!drs::openReels(state)) return {};
  Timing timing;
  timing.presses = presses;
  timing.lastKeyMs = nowMs();
  install(state, timing);
  fitToScreen(state);
  state.clock = drs::systemClock();
  std::ostringstream quiet;
  state.console = &quiet;
  drs::prepareState(state);
  if (jump) state.intent.want = {kStepAt, kStepAt};
  state.intent.frameDelayMs = 0;  // play up to the steps as fast as it goes
  drs::runPlayer(state);
  Result result;
  result.budgetBytes = drs::timedBudget(state);
  result.quitMs = nowMs() - timing.lastKeyMs;
  result.latenciesMs = timing.latenciesMs;
  result.shown1 = state.videos[0].shown;
  result.shown2 = state.videos[1].shown;
  result.lastPressToPictureMs = timing.lastShownMs - timing.lastPressMs;
  result.latestPressMs = timing.latestPressMs;
  return result;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto last = static_cast<double>(values.size() - 1);
  return values[static_cast<std::size_t>(std::lround(share * last))];
}

void report(const std::string& name, const std::vector<double>& latencies,
            double mostMedianMs, double mostP95Ms) {
  const double median = percentile(latencies, 0.5);
  const double p95 = percentile(latencies, 0.95);
  const bool met = median <= mostMedianMs && p95 <= mostP95Ms;
  std::printf(
      "  %-44s n=%3zu median %7.1f ms  p95 %7.1f ms  max %7.1f ms  %s\n",
      name.c_str(), latencies.size(), median, p95, percentile(latencies, 1.0),
      met ? "met" : "NOT MET");
}

std::vector<double> slice(const std::vector<double>& all, std::size_t first,
                          std::size_t count) {
  if (first >= all.size()) return {};
  const std::size_t last = std::min(all.size(), first + count);
  return {all.begin() + static_cast<std::ptrdiff_t>(first),
          all.begin() + static_cast<std::ptrdiff_t>(last)};
}

// The most memory the process has held, against the frames' budget.
void reportMemory(std::size_t budgetBytes) {
  constexpr double kMiB = 1024.0 * 1024.0;
  constexpr double kKiBPerMiB = 1024.0;
  constexpr double kMostAboveMiB = 300.0;
  const double peakMiB =
      static_cast<double>(drs::bench::peakResidentKb()) / kKiBPerMiB;
  const double budgetMiB = static_cast<double>(budgetBytes) / kMiB;
  std::printf("  %-44s peak %.0f MiB, budget %.0f MiB, above it %.0f MiB  %s\n",
              "memory, the step cases' process", peakMiB, budgetMiB,
              peakMiB - budgetMiB,
              peakMiB - budgetMiB <= kMostAboveMiB ? "met" : "NOT MET");
}

// Paused steps after playing up to the frame, and after a seek there and
// a second of rest.
void stepCases(const std::string& a, const std::string& b) {
  std::vector<Press> played;
  playOn(played, kStepAt);  // frames 0..kStepAt on screen
  pauseOnArrival(played);
  add(played, kLeft, kPresses, kPressGapMs, true);
  add(played, kRight, kPresses, kPressGapMs, true);
  const Result afterPlay = play(a, b, played);
  report("step back after playing", slice(afterPlay.latenciesMs, 0, kPresses),
         20, 50);
  report("step ahead after playing",
         slice(afterPlay.latenciesMs, kPresses, kPresses), 20, 50);

  std::vector<Press> sought;
  pauseOnArrival(sought);
  add(sought, kLeft, 1, kIdleMs, true);
  add(sought, kLeft, kPresses - 1, kPressGapMs, true);
  add(sought, kRight, kPresses, kPressGapMs, true);
  const Result afterSeek = play(a, b, sought, true);
  report("step back after a seek and 1 s",
         slice(afterSeek.latenciesMs, 0, kPresses), 20, 50);
  report("step ahead after a seek and 1 s",
         slice(afterSeek.latenciesMs, kPresses, kPresses), 20, 50);

  std::vector<Press> hurried;
  pauseOnArrival(hurried);
  add(hurried, kLeft, 1, 0.0, true);
  const Result first = play(a, b, hurried, true);
  report("first step back after a seek, no rest", first.latenciesMs, 1e9, 1e9);
  reportMemory(first.budgetBytes);
}

// Thirty presses back at 25 a second straight after a seek far from a key
// frame: every press must count, none may wait for another, and Esc must
// end the loop at once though the videos' threads are still decoding.
void burstCase(const std::string& a, const std::string& b) {
  std::vector<Press> presses;
  pauseOnArrival(presses);
  add(presses, kLeft, kPresses, kPressGapMs, true);
  add(presses, kEsc, 1, 0.0, false);
  std::vector<Press> measured = presses;
  measured.pop_back();
  const Result landed = play(a, b, measured, true);
  const drs::FrameIndex wanted = kStepAt - kPresses;
  const bool all = landed.shown1 == wanted && landed.shown2 == wanted;
  std::printf(
      "  %-44s lands on %lld, %lld (%lld wanted) %s; last press to its "
      "picture %.1f ms; a press late by at most %.1f ms\n",
      "30 presses back at 25/s, no rest", static_cast<long long>(landed.shown1),
      static_cast<long long>(landed.shown2), static_cast<long long>(wanted),
      all ? "met" : "NOT MET", landed.lastPressToPictureMs,
      landed.latestPressMs);
  std::vector<Press> quit;
  pauseOnArrival(quit);
  add(quit, kLeft, kPresses, kPressGapMs, false);
  add(quit, kEsc, 1, kPressGapMs, false);
  const Result quitted = play(a, b, quit, true);
  std::printf("  %-44s %.1f ms  %s\n", "Esc while decoding: the loop ends in",
              quitted.quitMs, quitted.quitMs <= 100.0 ? "met" : "NOT MET");
}

// As before the frames were kept: a seek to the frame before, then a read,
// for one video and then the other.
void formerStepBack(const std::string& a, const std::string& b) {
  std::vector<double> latencies;
  for (int round = 0; round < 5; ++round) {
    cv::VideoCapture first(a, cv::CAP_ANY);
    cv::VideoCapture second(b, cv::CAP_ANY);
    cv::Mat frame;
    for (cv::VideoCapture* capture : {&first, &second}) {
      capture->set(cv::CAP_PROP_POS_FRAMES, kStepAt);
      capture->read(frame);
    }
    const double start = nowMs();
    for (cv::VideoCapture* capture : {&first, &second}) {
      capture->set(cv::CAP_PROP_POS_FRAMES, kStepAt - 1);
      capture->read(frame);
    }
    latencies.push_back(nowMs() - start);
  }
  report("former step back (seek and read)", latencies, 1e9, 1e9);
}

// The budget for a pair of this size at kFps, as the program sets it.
std::size_t pairBudget(cv::Size size) {
  const double frameBytes = static_cast<double>(size.area()) * 3.0;
  return drs::frameBudget(2.0 * frameBytes * kFps, 2.0 * frameBytes,
                          2.0 * frameBytes * drs::kSpareFrames);
}

// Frames of one video of this size that the budget keeps.
int framesHeld(cv::Size size) {
  const std::size_t frameBytes = static_cast<std::size_t>(size.area()) * 3;
  if (frameBytes == 0) return 0;
  return static_cast<int>(pairBudget(size) / 2 / frameBytes);
}

// What the budget gives pairs of each size on this machine.
void reportBudgets() {
  constexpr double kMiB = 1024.0 * 1024.0;
  std::printf("frame budget on this machine, pairs at %.0f fps:\n", kFps);
  for (const auto& [name, size] : {std::pair{"1080p", cv::Size(1920, 1080)},
                                   std::pair{"2160p", cv::Size(3840, 2160)},
                                   std::pair{"4320p", cv::Size(7680, 4320)}}) {
    const int held = framesHeld(size);
    std::printf("  %s: %.0f MiB, %d frames of each video (%.1f s)\n", name,
                static_cast<double>(pairBudget(size)) / kMiB, held,
                held / kFps);
  }
  std::fflush(stdout);
}

void seekBackCase(const std::string& a, const std::string& b) {
  const int back = static_cast<int>(kSeekSeconds * kFps);
  const cv::VideoCapture clip(a);
  const cv::Size size(static_cast<int>(clip.get(cv::CAP_PROP_FRAME_WIDTH)),
                      static_cast<int>(clip.get(cv::CAP_PROP_FRAME_HEIGHT)));
  if (framesHeld(size) <= back) {
    std::printf("  %-44s the store holds fewer than %d frames here\n",
                "3 s seek back, played there", back);
    return;
  }
  std::vector<Press> presses;
  playOn(presses, kStepAt);
  add(presses, kLeft, 1, 0.0, true);
  const Result result = play(a, b, presses);
  report("3 s seek back, played there", result.latenciesMs, 20, 20);
}

void rewindCase(const std::string& a, const std::string& b) {
  const int frames =
      static_cast<int>(cv::VideoCapture(a).get(cv::CAP_PROP_FRAME_COUNT));
  std::vector<Press> presses;
  playOn(presses, frames);  // the last pass finds the end
  add(presses, kSpace, 1, 0.0, true);
  const Result result = play(a, b, presses);
  report("rewind at the end (a pair that fits)", result.latenciesMs, 20, 20);
}

int runCase(const std::string& which, const std::string& a,
            const std::string& b) {
  if (which == "steps") stepCases(a, b);
  if (which == "burst") burstCase(a, b);
  if (which == "former") formerStepBack(a, b);
  if (which == "seek") seekBackCase(a, b);
  if (which == "rewind") rewindCase(a, b);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  drs::readyForPlayback();
  if (argc == 5 && std::string(argv[1]) == "--case")
    return runCase(argv[2], argv[3], argv[4]);
  reportBudgets();
  drs::fixtures::TempDir dir;
  for (const drs::bench::BenchPair& pair : drs::bench::steppedPairs()) {
    if (!drs::bench::pairChosen(pair, argc, argv)) continue;
    const std::string stem = dir.file(pair.name);
    const std::string a = stem + "-a.mp4";
    const std::string b = stem + "-b.mp4";
    const std::string shortA = stem + "-short-a.mp4";
    const std::string shortB = stem + "-short-b.mp4";
    const int shortFrames =
        std::min(kMostShortFrames, framesHeld(pair.size) - 2);
    const bool written =
        drs::bench::writeLongGopClip(a, {pair.size, kClipFrames, kFps, 0},
                                     kKeyInterval) &&
        drs::bench::writeLongGopClip(b, {pair.size, kClipFrames, kFps, 1},
                                     kKeyInterval) &&
        drs::bench::writeLongGopClip(shortA, {pair.size, shortFrames, kFps, 0},
                                     kKeyInterval) &&
        drs::bench::writeLongGopClip(shortB, {pair.size, shortFrames, kFps, 1},
                                     kKeyInterval);
    if (!written) {
      std::printf("the clips could not be written: is ffmpeg installed?\n");
      return 1;
    }
    for (const std::string& cores : drs::bench::coreSets(argc, argv)) {
      drs::bench::printPairHeading(pair, cores);
      for (const char* which : {"steps", "burst", "former", "seek", "rewind"}) {
        const bool isShort = std::string(which) == "rewind";
        const std::string command =
            std::string(cores) + "\"" + argv[0] + "\" --case " + which + " \"" +
            (isShort ? shortA : a) + "\" \"" + (isShort ? shortB : b) + "\"";
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0)
          std::printf("  %s: failed\n", which);
      }
    }
  }
  return 0;
}
