// How long the first picture takes, from the moment the program is started
// to the moment the display shows both videos' first frames in its window:
// our program against mpv (both videos side by side in one picture through
// its hstack filter, in its X11 output, in a window of the size ours
// showed), in alternating runs within one run, on 1080p and 2160p H.264
// pairs. Each start is a process of its own, watched from outside on the
// display (bench/first_picture.h), the same way for both. A run of each is
// made first and not counted: the files are then in the system's cache for
// both alike.
//
// build/bench/dualreelscope_startup_bench runs every case on all cores, on
// the first six and on the first two the process may run on (or on each
// --cores LIST given, as taskset -c takes it, "all" for all); --only 1080p
// or --only 2160p runs one pair; --rounds N sets the count of each (7);
// --before PROGRAM times an earlier build of ours in the same turns.
// It needs mpv and an X display without a window manager (Xvfb will do:
// `source scripts/xvfb.sh`).

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/common.h"
#include "bench/first_picture.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kDefaultRounds = 7;  // of each, in turns
constexpr int kClipFrames = 48;
constexpr double kFps = 24.0;
constexpr int kKeyInterval = 24;

std::string programCommand(const std::string& program, const std::string& cores,
                           const std::string& a, const std::string& b) {
  return cores + "\"" + program + "\" \"" + a + "\" \"" + b + "\"";
}

// Paused, so that its first picture stays on screen until it is seen.
std::string mpvCommand(const std::string& cores, const std::string& a,
                       const std::string& b, cv::Size window) {
  return cores +
         "mpv --no-config --really-quiet --no-audio --hwdec=no --vo=x11 "
         "--pause --geometry=" +
         std::to_string(window.width) + "x" + std::to_string(window.height) +
         " --lavfi-complex='[vid1][vid2]hstack[vo]' --external-file=\"" + b +
         "\" \"" + a + "\"";
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void printTimes(const std::string& who, const std::vector<double>& ms) {
  std::printf("  %-6s median %4.0f ms, %4.0f to %4.0f ms:", who.c_str(),
              median(ms), *std::min_element(ms.begin(), ms.end()),
              *std::max_element(ms.begin(), ms.end()));
  for (const double one : ms) std::printf(" %.0f", one);
  std::printf("\n");
}

// Ours, then any earlier build of ours given by --before, then mpv.
struct Starter {
  std::string name;
  std::string program;  // empty for mpv
  std::vector<double> ms;
};

// One round: each in turn, the first of them moved on by a place each
// round; false where one failed. mpv takes the window's size that ours
// showed, so ours runs first in the uncounted round.
bool runRound(const std::string& cores, const std::string& a,
              const std::string& b, int round, cv::Size& window,
              std::vector<Starter>& starters) {
  for (std::size_t turn = 0; turn < starters.size(); ++turn) {
    Starter& starter =
        starters[(turn + static_cast<std::size_t>(round)) % starters.size()];
    const std::string command =
        starter.program.empty() ? mpvCommand(cores, a, b, window)
                                : programCommand(starter.program, cores, a, b);
    const auto shown = drs::bench::timeFirstPicture(command);
    if (!shown) return false;
    starter.ms.push_back(shown->ms);
    if (&starter == &starters.front()) window = shown->window;
  }
  return true;
}

void compare(const std::string& cores, const std::string& a,
             const std::string& b, int rounds, const std::string& before) {
  std::vector<Starter> starters = {{"ours", DUALREELSCOPE_BINARY, {}}};
  if (!before.empty()) starters.push_back({"before", before, {}});
  starters.push_back({"mpv", "", {}});
  cv::Size window;
  // Not counted: the files come into the cache, and the window's size.
  if (!runRound(cores, a, b, 0, window, starters)) {
    std::printf("  failed: is mpv installed, and the display free?\n");
    return;
  }
  for (Starter& starter : starters) starter.ms.clear();
  for (int round = 0; round < rounds; ++round) {
    if (!runRound(cores, a, b, round, window, starters)) {
      std::printf("  round %d failed\n", round);
      return;
    }
  }
  for (const Starter& starter : starters) printTimes(starter.name, starter.ms);
  const std::vector<double>& ours = starters.front().ms;
  for (std::size_t other = 1; other < starters.size(); ++other) {
    const std::vector<double>& theirs = starters[other].ms;
    int first = 0;
    for (std::size_t round = 0; round < ours.size(); ++round) {
      if (ours[round] <= theirs[round]) ++first;
    }
    std::printf(
        "  ours to %s's: %.2f (medians), ours no later in %d of %d rounds\n",
        starters[other].name.c_str(), median(ours) / median(theirs), first,
        rounds);
  }
  std::fflush(stdout);
}

std::string wordAfter(const char* name, int argc, char** argv) {
  for (int word = 1; word + 1 < argc; ++word) {
    if (std::string(argv[word]) == name) return argv[word + 1];
  }
  return "";
}

int roundsGiven(int argc, char** argv) {
  const std::string rounds = wordAfter("--rounds", argc, argv);
  return rounds.empty() ? kDefaultRounds : std::max(1, std::stoi(rounds));
}

}  // namespace

int main(int argc, char** argv) {
  drs::fixtures::TempDir dir;
  const int rounds = roundsGiven(argc, argv);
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
    for (const std::string& cores :
         drs::bench::coreSets(argc, argv, {0, 6, 2})) {
      drs::bench::printPairHeading(pair, cores);
      compare(cores, a, b, rounds, wordAfter("--before", argc, argv));
    }
  }
  return 0;
}
