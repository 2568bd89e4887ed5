#include "app/startup.h"

#include <exception>
#include <iostream>
#include <opencv2/core/utils/logger.hpp>

#include "platform/platform.h"
#include "player/keys.h"
#include "player/loop.h"
#include "player/pacing.h"

namespace drs {
namespace {

constexpr char kViewKey[] = "view";
constexpr char kFirstPathKey[] = "@1";
constexpr char kSecondPathKey[] = "@2";
constexpr char kFirstPrompt[] = "video file #1: ";
constexpr char kSecondPrompt[] = "video file #2: ";
constexpr char kRejectedMessage[] = "press any key to exit.";
constexpr char kBadViewMessage[] =
    "invalid view: use 1 (1st video), 2 (2nd video), 3 (side by side) or 4 "
    "(one above the other).\n";
constexpr char kCannotOpenMessage[] = "can't open video. ";
constexpr char kNoWindowMessage[] = "can't open a window: no display found. ";
constexpr char kLibraryErrorMessage[] = "\nvideo playback stopped: ";

int rejectCommandLine(std::istream& in, std::ostream& out) {
  out << kRejectedMessage << std::flush;
  in.get();
  return kExitFailure;
}

// Errors raised inside the vision library on input it cannot handle end
// the run with a message rather than an abort.
int playUntilDone(PlayerState& state, std::ostream& out) {
  try {
    runPlayer(state);
  } catch (const std::exception& error) {
    out << kLibraryErrorMessage << error.what() << '\n' << std::flush;
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

std::string buildWindowTitle(const std::string& path1,
                             const std::string& path2) {
  return "Dualreelscope by Quelmo" + std::string(" - [1]") + path1 + "  [2]" +
         path2;
}

std::optional<int> readInitialView(const cv::CommandLineParser& parser) {
  const int view = parser.get<int>(kViewKey);
  if (!parser.check()) return std::nullopt;
  if (view < First || view > Vertical) return std::nullopt;
  return view;
}

std::string obtainPath(const cv::CommandLineParser& parser,
                       const std::string& key, const std::string& prompt,
                       std::istream& in, std::ostream& out) {
  if (parser.has(key)) return parser.get<std::string>(key);
  out << prompt << std::flush;
  std::string word;
  in >> word;
  return word;
}

void prepareState(PlayerState& state) {
  state.windowTitle = buildWindowTitle(state.path1, state.path2);
  state.fitMode = Scale;
  state.playing = true;
  state.zoom = kMinZoom;
  state.centerX = kCentre;
  state.centerY = kCentre;
  state.framesPerSecond = choosePlaybackRate(state.reel1.framesPerSecond(),
                                             state.reel2.framesPerSecond());
  state.baseDelayMs = frameDelayFromRate(state.framesPerSecond);
  state.frameDelayMs = state.baseDelayMs;
  const double now = state.clock.now();
  state.waitDeadlineMs = ticksToMs(state.clock, now);
  state.lastStatusTick = now;
}

int runDualreelscope(int argc, const char* const* argv, std::istream& in,
                     std::ostream& out) {
  // The console is the program's own: the library's warnings about back
  // ends that could not open a file would bury "can't open video." and
  // break up the status line.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  quietVideoDecoder();
  keepConsoleBytes();
  cv::CommandLineParser parser(argc, argv, commandLineKeys);
  parser.about(userManual);
  parser.printMessage();
  if (!parser.check()) return rejectCommandLine(in, out);
  const std::optional<int> view = readInitialView(parser);
  if (!view) {
    out << kBadViewMessage << std::flush;
    return kExitFailure;
  }
  PlayerState state;
  state.path1 = obtainPath(parser, kFirstPathKey, kFirstPrompt, in, out);
  state.path2 = obtainPath(parser, kSecondPathKey, kSecondPrompt, in, out);
  if (!openReels(state, defaultFrameBudget())) {
    out << kCannotOpenMessage << std::flush;
    return kExitFailure;
  }
  if (!windowSystemAvailable()) {
    out << kNoWindowMessage << std::flush;
    return kExitFailure;
  }
  state.viewMode = *view;
  state.screen = windowScreen();
  state.clock = systemClock();
  state.console = &out;
  prepareState(state);
  createWindow(state.windowTitle);
  return playUntilDone(state, out);
}

}  // namespace drs
