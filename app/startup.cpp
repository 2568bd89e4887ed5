#include "app/startup.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <opencv2/core/utils/logger.hpp>

#include "app/batch.h"
#include "platform/platform.h"
#include "player/keys.h"
#include "player/loop.h"
#include "player/measures.h"
#include "player/pacing.h"
#include "reel/reader.h"

namespace drs {
namespace {

constexpr char kViewKey[] = "view";
constexpr char kFirstPathKey[] = "@1";
constexpr char kSecondPathKey[] = "@2";
constexpr char kFirstPrompt[] = "video file #1: ";
constexpr char kSecondPrompt[] = "video file #2: ";
constexpr char kRejectedMessage[] = "press any key to exit.";
constexpr char kBadViewMessage[] =
    "invalid view: use 1 (1st video), 2 (2nd video), 3 (side by side), 4 "
    "(one above the other), 5 (the difference) or 6 (split).\n";
constexpr char kLibraryErrorMessage[] = "\nvideo playback stopped: ";
constexpr char kBadCacheMessage[] =
    "invalid cache size: use a size such as 2G or 512M.\n";
constexpr char kCacheOption[] = "--cache=";
constexpr char kOffsetOption[] = "--offset=";
constexpr char kStartOption[] = "--start=";
constexpr char kPairOption[] = "--pair=";
constexpr char kSaveFolderOption[] = "--save-dir=";
constexpr char kMetricsOption[] = "--metrics=";
constexpr char kBadMetricsMessage[] =
    "invalid metrics file: name a file, such as --metrics=pairs.csv, or - "
    "for standard output.\n";
constexpr char kBadSaveFolderMessage[] =
    "invalid save folder: name a folder, such as --save-dir=shots.\n";
constexpr char kPairByNumber[] = "number";
constexpr char kPairByTime[] = "time";
constexpr char kBadPairMessage[] =
    "invalid pairing: use --pair=number (the default) or --pair=time.\n";
constexpr char kBadStartMessage[] =
    "invalid start: use a frame number from 0, such as 120, or seconds, "
    "such as 12.5s.\n";
constexpr double kMsPerSecond = 1000.0;
// Beyond any video's length, and within what a time in ms holds exactly.
constexpr double kLongestSeconds = 1e9;
constexpr char kUnknownOptionMessage[] = "unknown option: ";
constexpr char kBatchUsageMessage[] =
    "usage: dualreelscope --metrics=FILE.csv first.mp4 second.mp4 "
    "[--offset=N]\n";
// The library's parser's own options, in every spelling it takes.
constexpr const char* kParserOptions[] = {"help", "h",    "usage",
                                          "?",    "view", "v"};
constexpr char kBadOffsetMessage[] =
    "invalid offset: use a whole number of frames, such as 12 or -3.\n";
// Past any video's frames, and far from where sums of indices overflow.
constexpr FrameIndex kMostFrames = 1'000'000'000;
constexpr double kKiB = 1024.0;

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

// Paused at the place --start= gives: a time is the first video's frame
// nearest it, by its own times where they are known yet.
void startAtPlace(PlayerState& state, const StartPlace& place) {
  FrameIndex frame = place.frame;
  if (place.seconds)
    frame = seekTarget(factsOf(state)[0], 0, *place.seconds * kMsPerSecond);
  startPausedAt(state.intent, frame);
}

// Whether --pair= asks to pair frames by time; nothing for a pairing it
// does not name.
std::optional<bool> parsePairing(const std::optional<std::string>& text) {
  if (!text || *text == kPairByNumber) return false;
  if (*text == kPairByTime) return true;
  return std::nullopt;
}

// A decimal number that the text starts with, and where it ends in
// `used`; nothing where the text does not start with a digit (no sign, no
// blank, no "inf").
std::optional<double> numberAtStart(const std::string& text,
                                    std::size_t& used) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0)
    return std::nullopt;
  try {
    return std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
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

}  // namespace

std::optional<std::string> unknownOption(
    const std::vector<std::string>& words) {
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word.size() < 2 || word[0] != '-') continue;
    const std::size_t dashes = word[1] == '-' ? 2 : 1;
    const std::string name = word.substr(dashes, word.find('=') - dashes);
    bool known = false;
    for (const char* option : kParserOptions) known = known || name == option;
    if (!known) return word;
  }
  return std::nullopt;
}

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

std::optional<std::size_t> parseByteSize(const std::string& text) {
  std::size_t used = 0;
  const std::optional<double> number = numberAtStart(text, used);
  if (!number) return std::nullopt;
  std::string unit = text.substr(used);
  for (const std::string suffix : {"iB", "B"}) {
    if (unit.size() > suffix.size() - 1 &&
        unit.compare(unit.size() - suffix.size(), suffix.size(), suffix) == 0) {
      unit.erase(unit.size() - suffix.size());
      break;
    }
  }
  const std::string units = "KMGT";
  double scale = 1.0;
  if (!unit.empty()) {
    const std::size_t power = units.find(
        static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0]))));
    if (unit.size() != 1 || power == std::string::npos) return std::nullopt;
    scale = std::pow(kKiB, static_cast<double>(power + 1));
  }
  const double bytes = *number * scale;
  // At least a byte, and within what a size holds with room to spare.
  if (!(bytes >= 1.0) ||
      bytes >= static_cast<double>(std::numeric_limits<std::size_t>::max() / 2))
    return std::nullopt;
  return static_cast<std::size_t>(bytes);
}

std::vector<std::string> withoutCacheOption(int argc, const char* const* argv,
                                            std::string& cache, bool& given) {
  std::vector<std::string> words(argv, argv + argc);
  const std::optional<std::string> value = takeOption(words, kCacheOption);
  given = value.has_value();
  if (given) cache = *value;
  return words;
}

std::optional<std::string> takeOption(std::vector<std::string>& words,
                                      const std::string& option) {
  std::optional<std::string> value;
  for (auto word = words.begin(); word != words.end();) {
    if (word != words.begin() && word->compare(0, option.size(), option) == 0) {
      value = word->substr(option.size());
      word = words.erase(word);
      continue;
    }
    ++word;
  }
  return value;
}

std::optional<FrameIndex> parseFrameCount(const std::string& text) {
  std::size_t digits = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) digits = 1;
  if (digits == text.size()) return std::nullopt;
  FrameIndex frames = 0;
  for (std::size_t at = digits; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    frames = frames * 10 + (text[at] - '0');
    if (frames > kMostFrames) return std::nullopt;
  }
  return text[0] == '-' ? -frames : frames;
}

std::optional<StartPlace> parseStart(const std::string& text) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  if (text.back() != 's') {
    const std::optional<FrameIndex> frame = parseFrameCount(text);
    if (!frame) return std::nullopt;
    return StartPlace{*frame, std::nullopt};
  }
  const std::string number = text.substr(0, text.size() - 1);
  std::size_t used = 0;
  const std::optional<double> seconds = numberAtStart(number, used);
  if (!seconds || used != number.size() || !(*seconds <= kLongestSeconds))
    return std::nullopt;
  return StartPlace{0, *seconds};
}

std::optional<int> readInitialView(const cv::CommandLineParser& parser) {
  const int view = parser.get<int>(kViewKey);
  if (!parser.check()) return std::nullopt;
  if (view < First || view > Split) return std::nullopt;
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
  // The console is the program's own: the library's warnings about back
  // ends that could not open a file would bury "can't open video." and
  // break up the status line.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  quietVideoDecoder();
  keepConsoleBytes();
  readyForPlayback();
  std::string cache;
  bool cacheGiven = false;
  std::vector<std::string> words =
      withoutCacheOption(argc, argv, cache, cacheGiven);
  const std::optional<std::string> offsetText =
      takeOption(words, kOffsetOption);
  const std::optional<std::string> startText = takeOption(words, kStartOption);
  const std::optional<std::string> pairText = takeOption(words, kPairOption);
  const std::optional<std::string> saveFolder =
      takeOption(words, kSaveFolderOption);
  const std::optional<std::string> metricsFile =
      takeOption(words, kMetricsOption);
  std::vector<const char*> pointers;
  pointers.reserve(words.size());
  for (const std::string& word : words) pointers.push_back(word.c_str());
  cv::CommandLineParser parser(static_cast<int>(pointers.size()),
                               pointers.data(), commandLineKeys);
  parser.about(userManual);
  // The batch mode's rows may go to standard output: no manual before them.
  if (!metricsFile) parser.printMessage();
  if (!parser.check()) return rejectCommandLine(in, out);
  if (const std::optional<std::string> unknown = unknownOption(words)) {
    out << kUnknownOptionMessage << *unknown << '\n' << std::flush;
    return kExitFailure;
  }
  const std::optional<int> view = readInitialView(parser);
  if (!view) {
    out << kBadViewMessage << std::flush;
    return kExitFailure;
  }
  OpenOptions opening;
  if (cacheGiven) {
    opening.budgetBytes = parseByteSize(cache);
    if (!opening.budgetBytes) {
      out << kBadCacheMessage << std::flush;
      return kExitFailure;
    }
  }
  std::optional<FrameIndex> offset = 0;
  if (offsetText) offset = parseFrameCount(*offsetText);
  if (!offset) {
    out << kBadOffsetMessage << std::flush;
    return kExitFailure;
  }
  std::optional<StartPlace> start;
  if (startText) {
    start = parseStart(*startText);
    if (!start) {
      out << kBadStartMessage << std::flush;
      return kExitFailure;
    }
  }
  const std::optional<bool> byTime = parsePairing(pairText);
  if (!byTime) {
    out << kBadPairMessage << std::flush;
    return kExitFailure;
  }
  if (metricsFile) {
    if (metricsFile->empty()) {
      out << kBadMetricsMessage << std::flush;
      return kExitFailure;
    }
    // A run that writes files asks nothing on the console: it may run
    // where nobody answers.
    if (!parser.has(kFirstPathKey) || !parser.has(kSecondPathKey)) {
      out << kBatchUsageMessage << std::flush;
      return kExitFailure;
    }
    BatchRequest batch;
    batch.first = obtainPath(parser, kFirstPathKey, kFirstPrompt, in, out);
    batch.second = obtainPath(parser, kSecondPathKey, kSecondPrompt, in, out);
    batch.output = *metricsFile;
    batch.offset = *offset;
    return runBatch(batch, out);
  }
  if (saveFolder && saveFolder->empty()) {
    out << kBadSaveFolderMessage << std::flush;
    return kExitFailure;
  }
  PlayerState state;
  state.saveFolder = saveFolder.value_or("");
  state.videos[0].path =
      obtainPath(parser, kFirstPathKey, kFirstPrompt, in, out);
  state.videos[1].path =
      obtainPath(parser, kSecondPathKey, kSecondPrompt, in, out);
  bool display = true;
  // The window opens while the videos decode their first frames.
  opening.meanwhile = [&] {
    display = windowSystemAvailable();
    if (!display) return false;
    endPlainlyWithoutWindowSystem();
    state.intent.viewMode = *view;
    state.clock = systemClock();
    state.console = &out;
    prepareState(state);
    startWithOffset(state.intent, *offset);
    state.intent.pairByTime = *byTime;
    state.screen = windowScreen(state.windowTitle);
    return true;
  };
  if (!openReels(state, opening)) {
    if (display) tellWhyNotOpened(state);
    out << (display ? kCannotOpenMessage : kNoWindowMessage) << std::flush;
    return kExitFailure;
  }
  if (start) startAtPlace(state, *start);
  keepPairing(state.intent, factsOf(state));
  keepMeasuring(state);
  const int status = playUntilDone(state, out);
  // Gone from the screen at once: the process itself takes a while to
  // end, as the system takes back the memory its frames held.
  hideWindowsNow();
  endAtOnce(status, out);
}

}  // namespace drs
