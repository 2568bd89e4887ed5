// Playback speed against the decoder's own. For each pair of generated
// clips: pairs per second when both are only decoded (the limit: one after
// the other or both at once, whichever is faster); the program's loop
// without a window (a screen that shows nothing); the real loop in the
// real window at the shortest wait, each with its ratio to decoding alone;
// then the window's own limit (one ready picture shown again and again with
// that wait) and the loop's ratio to it; the resident memory at the end;
// and, where mpv is installed, its pairs a second for side by side pairs
// of equal size (both as one picture, through hstack, in a window of the
// size ours showed) and ours against it; and, where the ffmpeg tool is,
// its pairs a second decoding both files to nothing at once, and the
// window against it. For the difference and the split
// view, a second line gives side by side without a window as well, where
// these views compose each video at its own size, and the view's cost
// against it (its time a pair over side by side's). The clips are camera-like:
// soft shapes that pan, with grain, so that decoding costs what footage costs.
//
// build/bench/dualreelscope_speed_bench runs every case on all cores and on
// the first two the process may run on (or on each --cores LIST given, as
// taskset -c takes it), each case in a process of its own, under X (Xvfb
// with a 1920x1080 screen will do); --only WORD runs the cases whose name
// holds WORD ("1080p+1080p" for the views, the difference and the labels).
// --write DIR writes the chosen cases' clips into DIR, to be kept, and
// prints a line for each case: its index, its two files and their codec,
// for --case INDEX FIRST SECOND CODEC to play them in another build (the
// Windows one under wine: bench/windows_vs_linux.sh). --cache MIB gives
// both videos' frames that budget, as the program's --cache does.
// Then the heavier camera-like pairs against mpv (bench/camera_pairs.h),
// each on its own cores whatever --cores says; --only camera runs those
// alone.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "bench/camera_pairs.h"
#include "bench/common.h"
#include "bench/speed_cases.h"
#include "bench/tool_rates.h"
#include "platform/platform.h"
#include "player/loop.h"
#include "player/picture.h"
#include "reel/reader.h"
#include "reel/reel.h"
#include "tests/fixtures/tempdir.h"

namespace {

using Case = drs::bench::SpeedCase;

constexpr int kFrames = 240;  // ten seconds at 24 fps
constexpr int kRounds = 3;
constexpr double kFramesWaitMs = 100.0;  // one look; the wait goes on

struct Clips {
  std::string first;
  std::string second;
  std::string codec;
};

// The clip made again as HEVC Main10 by the ffmpeg tool; empty where it
// has no libx265.
std::string toHevc(const std::string& path) {
  const std::string hevc = path + ".hevc.mp4";
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -i \"" + path +
      "\" -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le -x265-params "
      "log-level=error \"" +
      hevc + "\"";
  return std::system(command.c_str()) == 0 ? hevc : "";
}

Clips writeClips(const std::filesystem::path& dir, const Case& c,
                 const std::string& tag) {
  Clips clips;
  clips.codec = drs::bench::writeBenchClip(
      (dir / ("first" + tag)).string(),
      {c.first, kFrames, 24.0, drs::fixtures::kFirstReel}, clips.first);
  drs::bench::writeBenchClip(
      (dir / ("second" + tag)).string(),
      {c.second, kFrames, 24.0, drs::fixtures::kSecondReel}, clips.second);
  if (c.hevc && !clips.codec.empty()) {
    clips.first = toHevc(clips.first);
    clips.second = toHevc(clips.second);
    clips.codec = clips.first.empty() || clips.second.empty() ? "" : "HEVC10";
  }
  return clips;
}

bool chosen(const Case& c, const std::string& only) {
  return std::string(c.name).find(only) != std::string::npos;
}

std::string sizesTag(const Case& c) {
  return std::to_string(c.first.width) + "x" + std::to_string(c.first.height) +
         "-" + std::to_string(c.second.width) + "x" +
         std::to_string(c.second.height) + (c.hevc ? "-hevc" : "");
}

void applyCase(drs::PlayerState& state, const Case& c) {
  state.intent.viewMode = c.view;
  state.intent.fitMode = c.fit;
  state.intent.zoom = c.zoom;
  state.intent.labels = c.labels;
}

void openBoth(drs::PlayerState& state, const Clips& clips, const Case& c,
              std::optional<std::size_t> budget) {
  state.videos[0].path = clips.first;
  state.videos[1].path = clips.second;
  drs::OpenOptions options;
  options.budgetBytes = budget;
  drs::openReels(state, options);
  applyCase(state, c);
}

// Every frame of a clip read in turn, as fast as the program's reader
// goes.
int readAll(const std::string& path) {
  return drs::bench::readEveryFrame(path, drs::ReaderKind::Any);
}

// Pairs per second when both videos are only read: one after the other,
// or each on a thread of its own at once.
double decodeOnly(const Clips& clips, bool atOnce) {
  const double start = drs::bench::secondsNow();
  int pairs = 0;
  if (atOnce) {
    int second = 0;
    std::thread other([&] { second = readAll(clips.second); });
    pairs = readAll(clips.first);
    other.join();
    pairs = std::min(pairs, second);
  } else {
    pairs = std::min(readAll(clips.first), readAll(clips.second));
  }
  return pairs / (drs::bench::secondsNow() - start);
}

// The program's own loop, reading ahead as it does, behind a screen that
// shows nothing and never waits.
double withoutWindow(const Clips& clips, const Case& c,
                     std::optional<std::size_t> budget) {
  drs::PlayerState state;
  openBoth(state, clips, c, budget);
  state.screen.show = [](const std::string&, const cv::Mat&) {};
  state.screen.waitEvent = [](int, const drs::AwaitFrames& frames) {
    if (!frames) return drs::kNoEvent;
    while (!frames(kFramesWaitMs)) {
    }
    return drs::kFramesReady;
  };
  state.clock = drs::systemClock();
  drs::prepareState(state);
  applyCase(state, c);
  state.intent.frameDelayMs = 0;
  std::ostringstream quiet;
  state.console = &quiet;
  int passes = 0;
  drs::bench::countPasses(state, passes);
  const double start = drs::bench::secondsNow();
  drs::runPlayer(state);
  return passes / (drs::bench::secondsNow() - start);
}

double inWindow(const Clips& clips, const Case& c, cv::Size& shown,
                std::optional<std::size_t> budget) {
  drs::PlayerState state;
  if (!drs::bench::openInWindow(state, clips.first, clips.second, budget))
    return 0.0;
  applyCase(state, c);
  state.intent.frameDelayMs = 0;
  int passes = 0;
  drs::bench::countPasses(state, passes);
  std::ostringstream quiet;
  state.console = &quiet;
  const double start = drs::bench::secondsNow();
  drs::runPlayer(state);
  const double seconds = drs::bench::secondsNow() - start;
  shown = state.picture.display.size();
  cv::destroyAllWindows();
  return passes / seconds;
}

// The window system's own limit: the first pair's picture, composed as the
// loop composes it, shown again and again with the loop's shortest wait,
// and nothing read or composed in between.
double windowFloor(const Clips& clips, const Case& c) {
  drs::PlayerState state;
  if (!drs::bench::openInWindow(state, clips.first, clips.second)) return 0.0;
  applyCase(state, c);
  for (drs::VideoState& video : state.videos) {
    const std::optional<drs::StoredFrame> first = video.reel.take(0);
    if (!first) return 0.0;
    video.frame = first->picture;
  }
  const auto compose = [&state] {
    drs::takeNewPair(state);
    drs::placeViewRect(state);
    // At the size the loop's window has: a window left at its first size
    // shows a picture a fraction of the size, at a fraction of the cost.
    drs::fitWindowToView(state);
    drs::composeView(state);
    state.screen.show(state.windowTitle, state.picture.display);
    state.screen.waitEvent(1, {});
  };
  compose();  // sizes the window to the picture
  compose();  // composes at the size the window shows
  const double start = drs::bench::secondsNow();
  for (int pass = 0; pass < kFrames; ++pass) {
    state.screen.show(state.windowTitle, state.picture.display);
    state.screen.waitEvent(1, {});
  }
  const double seconds = drs::bench::secondsNow() - start;
  cv::destroyAllWindows();
  return kFrames / seconds;
}

// mpv's pairs a second for side by side pairs of equal size, where it is
// installed; 0 where it is not, or the case is not such a pair.
double mpvRate(const Clips& clips, const Case& c, cv::Size shown) {
  if (c.view != drs::Horizontal || c.first != c.second || c.zoom != 1.0 ||
      c.labels)
    return 0.0;
  return drs::bench::mpvSideBySideRate(clips.first, clips.second, shown,
                                       kFrames);
}

// An outside tool's rate and ours against it; dashes where it did not run.
void printAgainst(double theirs, double ours) {
  if (theirs > 0.0) {
    std::printf(" %8.1f %6.2f", theirs, ours / theirs);
  } else {
    std::printf(" %8s %6s", "-", "-");
  }
}

int runCase(std::size_t index, const Clips& clips,
            std::optional<std::size_t> budget) {
  drs::readyForPlayback();
  const Case& c = drs::bench::kSpeedCases[index];
  // The best of a few alternating runs: the first warms the file cache and
  // the decoder's threads, and a shared machine's noise only ever slows.
  double decode = 0.0;
  double pass = 0.0;
  // The memory of one player in the window, before any other has run: each
  // fills a store of its own, and freed memory need not go back to the
  // system before the next.
  cv::Size shown;
  double window = inWindow(clips, c, shown, budget);
  const long peakKb = drs::bench::peakResidentKb();
  double limit = 0.0;
  double mpv = 0.0;
  double ffmpeg = 0.0;
  // The difference and the split view against both side by side at the
  // same size: without a window each video is composed at its own size in
  // any of these views.
  Case sideBySide = c;
  sideBySide.view = drs::Horizontal;
  double besidePass = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    // The limit is the faster of reading one video after the other and
    // reading both at once, as the loop does.
    decode =
        std::max({decode, decodeOnly(clips, false), decodeOnly(clips, true)});
    pass = std::max(pass, withoutWindow(clips, c, budget));
    window = std::max(window, inWindow(clips, c, shown, budget));
    limit = std::max(limit, windowFloor(clips, c));
    mpv = std::max(mpv, mpvRate(clips, c, shown));
    ffmpeg = std::max(ffmpeg, drs::bench::ffmpegDecodeRate(
                                  clips.first, clips.second, kFrames));
    if (c.view == drs::Difference || c.view == drs::Split)
      besidePass =
          std::max(besidePass, withoutWindow(clips, sideBySide, budget));
  }
  std::printf("%-26s %-6s %3d %8.1f %8.1f %6.2f %8.1f %6.2f %8.1f %6.2f %8ld",
              c.name, clips.codec.c_str(), cv::getNumberOfCPUs(), decode, pass,
              pass / decode, window, window / decode, limit, window / limit,
              peakKb / 1024);
  printAgainst(mpv, window);
  printAgainst(ffmpeg, window);
  std::printf("\n");
  if (besidePass > 0.0) {
    std::printf("%-26s side by side without a window %8.1f, its cost %.2f\n",
                c.name, besidePass, besidePass / pass);
  }
  return 0;
}

// The clips of the chosen cases, written once into `dir`: cases of the same
// two sizes share them, for writing footage-like clips takes longer than
// playing them. Empty where a clip could not be written.
std::vector<Clips> writeChosen(const std::filesystem::path& dir,
                               const std::string& only) {
  std::vector<Clips> clips(drs::bench::kSpeedCases.size());
  std::map<std::string, Clips> written;
  for (std::size_t index = 0; index < drs::bench::kSpeedCases.size(); ++index) {
    const Case& c = drs::bench::kSpeedCases[index];
    if (!chosen(c, only)) continue;
    const std::string tag = sizesTag(c);
    if (written.count(tag) == 0) written[tag] = writeClips(dir, c, tag);
    clips[index] = written[tag];
    if (clips[index].codec.empty()) {
      std::printf("no clip could be written for %s\n", c.name);
      return {};
    }
  }
  return clips;
}

// --only WORD and --write DIR, in any order.
struct Options {
  std::string only;
  std::string writeTo;
  std::string cache;  // passed on to each case's process
};

Options readOptions(int argc, char** argv) {
  Options options;
  for (int word = 1; word + 1 < argc; word += 2) {
    const std::string name = argv[word];
    if (name == "--only") options.only = argv[word + 1];
    if (name == "--write") options.writeTo = argv[word + 1];
    if (name == "--cache")
      options.cache = std::string(" --cache ") + argv[word + 1];
    // --cores is read by coreSets.
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--camera")
    return drs::bench::runCameraCase(argv[2], argv[3], argv[4]);
  if (argc >= 6 && std::string(argv[1]) == "--case") {
    return runCase(static_cast<std::size_t>(std::stoul(argv[2])),
                   {argv[3], argv[4], argv[5]},
                   drs::bench::budgetGiven(argc, argv));
  }
  const Options options = readOptions(argc, argv);
  if (!options.writeTo.empty()) {
    std::filesystem::create_directories(options.writeTo);
    const std::vector<Clips> clips = writeChosen(options.writeTo, options.only);
    if (clips.empty()) return 1;
    for (std::size_t index = 0; index < drs::bench::kSpeedCases.size();
         ++index) {
      if (clips[index].codec.empty()) continue;
      std::printf("%zu %s %s %s\n", index, clips[index].first.c_str(),
                  clips[index].second.c_str(), clips[index].codec.c_str());
    }
    return 0;
  }
  // The clips are written here, once, so that the encoder's memory does not
  // count in any case's and both core counts play the same files.
  const drs::fixtures::TempDir dir;
  const std::vector<Clips> clips = writeChosen(dir.path(), options.only);
  if (clips.empty()) return 1;
  std::printf(
      "%-26s %-6s %3s %8s %8s %6s %8s %6s %8s %6s %8s %8s %6s %8s %6s\n",
      "pair", "codec", "cpu", "decode", "no-win", "ratio", "window", "ratio",
      "floor", "ratio", "peakMiB", "mpv", "ratio", "ffmpeg", "ratio");
  for (const std::string& cores : drs::bench::coreSets(argc, argv)) {
    for (std::size_t index = 0; index < drs::bench::kSpeedCases.size();
         ++index) {
      if (!chosen(drs::bench::kSpeedCases[index], options.only)) continue;
      const Clips& pair = clips[index];
      const std::string command = std::string(cores) + "\"" + argv[0] +
                                  "\" --case " + std::to_string(index) + " \"" +
                                  pair.first + "\" \"" + pair.second + "\" " +
                                  pair.codec + options.cache;
      std::fflush(stdout);
      if (std::system(command.c_str()) != 0)
        std::printf("%s: failed\n", drs::bench::kSpeedCases[index].name);
    }
  }
  drs::bench::runCameraPairs(argv[0], dir.path().string(), options.only);
  return 0;
}
