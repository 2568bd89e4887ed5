#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <opencv2/core/utils/logger.hpp>
#include <variant>

#include "app/aligned_start.h"
#include "app/batch.h"
#include "app/start_place.h"
#include "platform/platform.h"
#include "player/facts.h"
#include "player/keys.h"
#include "player/loop.h"
#include "player/measures.h"
#include "player/pacing.h"
#include "player/progress_label.h"
#include "reel/reader.h"

namespace drs {
namespace {

constexpr char kFirstPrompt[] = "video file #1: ";
constexpr char kSecondPrompt[] = "video file #2: ";
constexpr char kLibraryErrorMessage[] = "\nvideo playback stopped: ";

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

// Ends the process once the console has its last bytes, without waiting
// for the videos' threads: a decode under way (a seek into a 2160p video
// takes seconds) cannot be cut short through the library, and nothing of
// it is kept.
[[noreturn]] void endAtOnce(int status, std::ostream& out) {
  out.flush();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

// Each video that did not open says why on standard error, in FFmpeg's
// words, so that the console's own message stays as it is.
void tellWhyNotOpened(const PlayerState& state) {
  for (std::size_t video = 0; video < kVideos; ++video) {
    const VideoState& shown = state.videos[video];
    if (shown.reel.isOpened()) continue;
    std::cerr << notOpenedLine(static_cast<int>(video) + 1, shown.path,
                               shown.reel.openError());
  }
  std::cerr << std::flush;
}

// The console is the program's own: the library's warnings about back
// ends that could not open a file would bury "can't open video." and
// break up the status line.
void keepTheConsoleOurs() {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  quietVideoDecoder();
  keepConsoleBytes();
}

int refuse(const Refusal& refused, std::istream& in, std::ostream& out) {
  out << refused.message << std::flush;
  if (refused.waitsForKey) in.get();
  return kExitFailure;
}

// What the loop starts from, once the first video's rate is known: the
// view, the clock, the window.
void readyState(PlayerState& state, const Options& options, std::ostream& out) {
  state.intent.viewMode = options.view;
  state.clock = systemClock();
  state.console = &out;
  prepareState(state);
  startWithOffset(state.intent, options.offset);
  state.intent.pairBy = options.pairBy;
  state.intent.matches = options.matches;
  state.alignSeconds = options.alignSeconds.value_or(kDefaultAlignSeconds);
  state.intent.toneCurve = options.toneCurve;
  state.screen = windowScreen(state.windowTitle);
}

// Both videos opened, and the window with them while they decode their
// first frames; false, once the console has been told why, where either
// does not open or no window can be shown.
bool openPlayer(PlayerState& state, const Options& options, std::istream& in,
                std::ostream& out) {
  state.saveFolder = options.saveFolder;
  state.tagSettings = options.tagSettings;
  state.videos[0].path = obtainPath(options.paths[0], kFirstPrompt, in, out);
  state.videos[1].path = obtainPath(options.paths[1], kSecondPrompt, in, out);
  OpenOptions opening;
  opening.budgetBytes = options.budgetBytes;
  bool display = true;
  opening.whileOpening = [&] {
    display = windowSystemAvailable();
    if (display) startWindowSystem();
  };
  opening.meanwhile = [&] {
    if (!display) return false;
    endPlainlyWithoutWindowSystem();
    readyState(state, options, out);
    return true;
  };
  if (openReels(state, opening)) return true;
  // A video that does not open is told of first, display or none.
  const bool opened =
      state.videos[0].reel.isOpened() && state.videos[1].reel.isOpened();
  if (!opened) tellWhyNotOpened(state);
  out << (opened ? kNoWindowMessage : kCannotOpenMessage) << std::flush;
  return false;
}

// Gone from the screen at once: the process itself takes a while to end,
// as the system takes back the memory its frames held.
[[noreturn]] void endPlaying(int status, std::ostream& out) {
  hideWindowsNow();
  endAtOnce(status, out);
}

}  // namespace

std::string buildWindowTitle(const std::string& path1,
                             const std::string& path2) {
  return "Dualreelscope by Quelmo" + std::string(" - [1]") + path1 + "  [2]" +
         path2;
}

void readyForPlayback() {
  fitLibraryThreads();
  keepWaitsFine();
  giveLargeBlocksBack();
}

std::string obtainPath(const std::optional<std::string>& given,
                       const std::string& prompt, std::istream& in,
                       std::ostream& out) {
  if (given) return *given;
  out << prompt << std::flush;
  std::string word;
  in >> word;
  return word;
}

void prepareState(PlayerState& state) {
  reportWaitsOnLabel(state);
  state.windowTitle =
      buildWindowTitle(state.videos[0].path, state.videos[1].path);
  Intent& intent = state.intent;
  intent.want = {0, 0};  // playback starts on the first pair
  intent.fitMode = Scale;
  intent.playing = true;
  intent.zoom = kMinZoom;
  intent.centerX = kCentre;
  intent.centerY = kCentre;
  PacingState& pacing = state.pacing;
  pacing.framesPerSecond =
      choosePlaybackRate(state.videos[0].reel.framesPerSecond(),
                         state.videos[1].reel.framesPerSecond());
  intent.baseDelayMs = frameDelayFromRate(pacing.framesPerSecond);
  intent.frameDelayMs = intent.baseDelayMs;
  const double now = state.clock.now();
  pacing.deadlineMs = ticksToMs(state.clock, now);
  pacing.lastStatusTick = now;
}

int runDualreelscope(int argc, const char* const* argv, std::istream& in,
                     std::ostream& out) {
  keepTheConsoleOurs();
  readyForPlayback();
  const std::variant<Options, Refusal> read = readOptions(argc, argv);
  if (const auto* refused = std::get_if<Refusal>(&read))
    return refuse(*refused, in, out);
  Options options = std::get<Options>(read);
  if (options.pairsFile) return runPairList(options, out);
  if (options.metricsFile) {
    // Where the rows go to standard output, the console is standard error.
    std::ostream& console = *options.metricsFile == "-" ? std::cerr : out;
    if (!findPairingAtStart(options, console)) return kExitFailure;
    return runBatch(batchOf(options), out);
  }
  if (options.alignSeconds || options.pairBy == PairBy::Matched) {
    options.paths[0] = obtainPath(options.paths[0], kFirstPrompt, in, out);
    options.paths[1] = obtainPath(options.paths[1], kSecondPrompt, in, out);
    if (!findPairingAtStart(options, out)) return kExitFailure;
  }
  PlayerState state;
  if (!openPlayer(state, options, in, out)) return kExitFailure;
  if (options.start && !placeStart(state, *options.start, out))
    endPlaying(kExitFailure, out);
  keepPairing(state.intent, factsOf(state));
  keepMeasuring(state);
  endPlaying(playUntilDone(state, out), out);
}

}  // namespace drs
