// Memory against the budget, and flat while playing. For each pair of
// generated clips, the real loop plays in the real window at the pair's
// own rate (from the start again at each end), in a process of its own:
// the resident peak against the budget of both videos' frames (the
// program's own, or --cache MIB) with 300 MiB beside it, and the resident
// memory once both stores are full (and a few seconds on, as the decoders'
// frames in flight come to their count) against the same a minute later,
// each the mean over a second.
//
// Run under X (Xvfb with a 1920x1080 screen will do):
// build/bench/dualreelscope_memory_bench runs each pair on all cores, or on
// each --cores LIST given (as taskset -c takes it, "all" for every core);
// --only NAME runs the pair of that name ("1080p+720p", "1080p+1080p",
// "2160p+2160p"); --seconds S plays S seconds after the stores are full in
// place of 60.

#include <cstdio>
#include <cstdlib>
#include <opencv2/highgui.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench/common.h"
#include "player/loop.h"
#include "reel/reel.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr double kPlayedSeconds = 60.0;  // the minute of play measured
// Longest wait for both stores to fill: a pair that never fills them
// reports so rather than hanging.
constexpr double kMostFillSeconds = 120.0;
// From the stores' filling to the first sample: the decoders' frames in
// flight and the composers' pictures come to their size within it.
constexpr double kSettleSeconds = 5.0;
// Each sample is the mean over this long, so that a passing picture (at
// an end, both decoders are opened anew) is told from growth: the peak
// counts those.
constexpr double kSampleSeconds = 1.0;
constexpr double kMostAboveMiB = 300.0;
constexpr double kMostGrowth = 1.01;
constexpr double kKiBPerMiB = 1024.0;
constexpr double kBytesPerMiB = 1024.0 * 1024.0;
constexpr int kRate = 24;
constexpr int kEsc = 27;
constexpr int kSpace = 32;

struct Pair {
  const char* name;
  cv::Size first;
  cv::Size second;
  int seconds;  // long enough that the stores fill before its end
};

const std::vector<Pair> kPairs = {
    {"1080p+720p", {1920, 1080}, {1280, 720}, 16},
    {"1080p+1080p", {1920, 1080}, {1920, 1080}, 12},
    {"2160p+2160p", {3840, 2160}, {3840, 2160}, 10},
};

struct Measured {
  double budgetMiB = 0.0;
  double peakMiB = 0.0;
  double fullMiB = 0.0;   // once both stores are full
  double laterMiB = 0.0;  // the minute after
  double fillSeconds = 0.0;
};

// H.264 as footage is delivered, key frames 2 s apart.
bool writeClip(const std::string& path, cv::Size size, int seconds,
               bool second) {
  const std::string source =
      "-f lavfi -i testsrc2=size=" + std::to_string(size.width) + "x" +
      std::to_string(size.height) + ":rate=" + std::to_string(kRate) + " -t " +
      std::to_string(seconds) +
      " -c:v libx264 -preset veryfast -g 48 -pix_fmt yuv420p ";
  return drs::fixtures::runFfmpeg(source + (second ? "-vf hue=h=40 " : "") +
                                  "\"" + path + "\"");
}

// Both stores hold what their budgets allow, less a frame of each for the
// rounding of the shares.
bool storesFull(const drs::PlayerState& state, std::size_t budget) {
  std::size_t held = 0;
  std::size_t room = 0;
  for (const drs::VideoState& video : state.videos) {
    const std::size_t frame = video.reel.frameBytes();
    held += video.reel.counters().bytes;
    room += frame * (static_cast<std::size_t>(video.reel.framesInFlight()) + 1);
  }
  return held + room >= budget;
}

double residentMiB() {
  return static_cast<double>(drs::bench::residentKb()) / kKiBPerMiB;
}

// The mean of the resident memory sampled from `from` for kSampleSeconds.
struct Sample {
  double from = 0.0;
  double sumMiB = 0.0;
  int count = 0;

  // Takes one at `now`; true once the span is over.
  bool take(double now) {
    if (now < from) return false;
    if (now > from + kSampleSeconds) return true;
    sumMiB += residentMiB();
    ++count;
    return false;
  }
  [[nodiscard]] double mean() const { return count > 0 ? sumMiB / count : 0.0; }
};

// Plays until the stores are full and settled, and `seconds` more have
// passed; at an end, playback pauses on the first pair, and starts again.
void playAndSample(drs::PlayerState& state, std::size_t budget, double seconds,
                   Measured& measured) {
  const double start = drs::bench::secondsNow();
  std::optional<Sample> full;
  std::optional<Sample> later;
  const auto realWait = state.screen.waitEvent;
  state.screen.waitEvent = [&](int delayMs, const drs::AwaitFrames& frames) {
    // Paused, the real wait would wait for a key for good.
    const bool paused = !frames && !state.intent.playing;
    const int key = paused ? drs::kNoEvent : realWait(delayMs, frames);
    const double now = drs::bench::secondsNow();
    if (!full && storesFull(state, budget)) {
      measured.fillSeconds = now - start;
      full = Sample{now + kSettleSeconds};
      later = Sample{now + kSettleSeconds + seconds};
    }
    if (full) full->take(now);
    const bool over = full ? later->take(now) : now - start >= kMostFillSeconds;
    if (over) return kEsc;
    if (paused) return kSpace;
    return key;
  };
  std::ostringstream quiet;
  state.console = &quiet;
  drs::runPlayer(state);
  if (full) {
    measured.fullMiB = full->mean();
    measured.laterMiB = later->mean();
  }
}

int runCase(const Pair& pair, const std::string& first,
            const std::string& second, std::optional<std::size_t> given,
            double seconds) {
  drs::readyForPlayback();
  drs::PlayerState state;
  if (!drs::bench::openInWindow(state, first, second, given)) {
    std::printf("%-12s the clips could not be opened\n", pair.name);
    return 1;
  }
  // As the program shares it out: what was given, else its own.
  const std::size_t budget = given.value_or(drs::timedBudget(state));
  Measured measured;
  measured.budgetMiB = static_cast<double>(budget) / kBytesPerMiB;
  playAndSample(state, budget, seconds, measured);
  measured.peakMiB =
      static_cast<double>(drs::bench::peakResidentKb()) / kKiBPerMiB;
  const double allowed = measured.budgetMiB + kMostAboveMiB;
  const double peakRatio = measured.peakMiB / allowed;
  const double growth =
      measured.fullMiB > 0.0 ? measured.laterMiB / measured.fullMiB : 0.0;
  const bool met = peakRatio <= 1.0 && growth > 0.0 && growth <= kMostGrowth;
  std::printf("%-12s %3d %8.0f %8.0f %8.0f %6.3f %6.1f %8.0f %8.0f %6.4f  %s\n",
              pair.name, cv::getNumberOfCPUs(), measured.budgetMiB,
              measured.peakMiB, measured.peakMiB - measured.budgetMiB,
              peakRatio, measured.fillSeconds, measured.fullMiB,
              measured.laterMiB, growth, met ? "met" : "NOT MET");
  std::fflush(stdout);
  return 0;
}

std::string optionAfter(int argc, char** argv, const std::string& name) {
  for (int word = 1; word + 1 < argc; ++word) {
    if (argv[word] == name) return argv[word + 1];
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string secondsGiven = optionAfter(argc, argv, "--seconds");
  const double seconds =
      secondsGiven.empty() ? kPlayedSeconds : std::stod(secondsGiven);
  if (argc >= 5 && std::string(argv[1]) == "--case") {
    return runCase(kPairs.at(std::stoul(argv[2])), argv[3], argv[4],
                   drs::bench::budgetGiven(argc, argv), seconds);
  }
  const std::string only = optionAfter(argc, argv, "--only");
  const std::string cache = optionAfter(argc, argv, "--cache");
  const drs::fixtures::TempDir dir;
  std::printf("%-12s %3s %8s %8s %8s %6s %6s %8s %8s %6s\n", "pair", "cpu",
              "budget", "peakMiB", "above", "/+300", "fill s", "fullMiB",
              "laterMiB", "growth");
  std::vector<std::string> sets;
  for (int word = 1; word + 1 < argc; ++word) {
    if (std::string(argv[word]) == "--cores") sets.emplace_back(argv[word + 1]);
  }
  if (sets.empty()) sets = {"all"};
  for (std::size_t index = 0; index < kPairs.size(); ++index) {
    const Pair& pair = kPairs[index];
    if (!only.empty() && only != pair.name) continue;
    const std::string a = dir.file(std::string(pair.name) + "_a.mp4");
    const std::string b = dir.file(std::string(pair.name) + "_b.mp4");
    if (!writeClip(a, pair.first, pair.seconds, false) ||
        !writeClip(b, pair.second, pair.seconds, true)) {
      std::printf("%-12s the clips could not be written\n", pair.name);
      return 1;
    }
    for (const std::string& cores : sets) {
      const std::string prefix = cores == "all" ? "" : "taskset -c " + cores;
      std::string command = prefix;
      command.append(" \"").append(argv[0]).append("\" --case ");
      command.append(std::to_string(index)).append(" \"").append(a);
      command.append("\" \"").append(b).append("\" --seconds ");
      command.append(std::to_string(seconds));
      if (!cache.empty()) command.append(" --cache ").append(cache);
      std::fflush(stdout);
      if (std::system(command.c_str()) != 0)
        std::printf("%-12s on cores %s: failed\n", pair.name, cores.c_str());
    }
  }
  return 0;
}
