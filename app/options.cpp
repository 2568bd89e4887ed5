/*
 * Turns the words of the command line into one Options record, or into a Refusal at the first
 * thing found wrong. readOptions takes the program's own options out of the words as raw texts,
 * hands what is left to OpenCV's parser for the view and the two paths, then converts the texts,
 * and last settles between a list, a single batch run and the player. The order matters: the paths
 * must be read before the run is settled, and the words taken out would be refused as unknown if
 * they were still there. The functions that parse one text only report failure; their callers
 * choose the message.
 */
#include "app/options.h"

#include <cctype>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <utility>

#include "app/list_options.h"
#include "measure/align_run.h"

namespace drs {
namespace {

constexpr char kViewKey[] = "view";
constexpr char kRejectedMessage[] = "press any key to exit.";
constexpr char kBadViewMessage[] =
    "invalid view: use 1 (1st video), 2 (2nd video), 3 (side by side), 4 "
    "(one above the other), 5 (the difference) or 6 (split).\n";
constexpr char kBadCacheMessage[] =
    "invalid cache size: use a size such as 2G or 512M.\n";
constexpr char kCacheOption[] = "--cache=";
constexpr char kOffsetOption[] = "--offset=";
constexpr char kStartOption[] = "--start=";
constexpr char kPairOption[] = "--pair=";
constexpr char kSaveFolderOption[] = "--save-dir=";
constexpr char kMetricsOption[] = "--metrics=";
constexpr char kPairsOption[] = "--pairs=";
constexpr char kShardOption[] = "--shard=";
constexpr char kBadMetricsMessage[] =
    "invalid metrics file: name a file, such as --metrics=pairs.csv, or - "
    "for standard output.\n";
constexpr char kBadSaveFolderMessage[] =
    "invalid save folder: name a folder, such as --save-dir=shots.\n";
constexpr char kPairByNumber[] = "number";
constexpr char kPairByTime[] = "time";
constexpr char kPairByMatch[] = "matched";
constexpr char kBadPairMessage[] =
    "invalid pairing: use --pair=number (the default), --pair=time or "
    "--pair=matched.\n";
// Taken as a prefix: "--align" alone, and "--align=5".
constexpr char kAlignOption[] = "--align";
constexpr char kBadAlignMessage[] =
    "invalid alignment window: use --align, or --align=SECONDS such as "
    "--align=5.\n";
constexpr char kAlignWithOffsetMessage[] =
    "choose --align or --offset: --align finds the offset itself.\n";
// An hour either way: beyond that, two videos are not one source.
constexpr double kLongestAlignSeconds = 3600.0;
constexpr char kToneMapOption[] = "--tonemap=";
constexpr char kBadToneMapMessage[] =
    "invalid tone mapping: use --tonemap= with one of ";
constexpr char kBadStartMessage[] =
    "invalid start: use a frame number from 0, such as 120, or seconds, "
    "such as 12.5s.\n";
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

// The program's own options as written, taken out of the words that the
// library's parser reads.
struct OptionTexts {
  // Empty where the option is not given, and "" where nothing follows its name: the two must stay
  // apart, since "--cache=" is refused while no --cache leaves the default. Filled by readOptions,
  // not by takeOptionTexts.
  std::optional<std::string> cache;
  std::optional<std::string> offset;
  std::optional<std::string> start;
  std::optional<std::string> pair;
  std::optional<std::string> saveFolder;
  std::optional<std::string> metrics;
  // --matrix=, --range=, --primaries=, --transfer=, in kTagKinds' order.
  std::array<std::optional<std::string>, std::size(kTagKinds)> tags;
  std::optional<std::string> align;
  std::optional<std::string> toneMap;
  std::optional<std::string> pairs;
  std::optional<std::string> shard;
};

// Builds both the prefix that takes the option out and the spelling shown in its message, so the
// two agree.
std::string tagOption(TagKind kind) {
  return std::string("--") + tagKindName(kind) + "=";
}

// A decimal number that the text starts with, and where it ends in
// `used`; nothing where the text does not start with a digit (no sign, no
// blank, no "inf").
std::optional<double> numberAtStart(const std::string& text,
                                    std::size_t& used) {
  // The cast keeps a byte above 127 from reaching isdigit as a negative number, which is
  // undefined.
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) == 0)
    return std::nullopt;
  try {
    // Stops at the first character that is not part of the number: "1.5G" gives 1.5 with `used` at
    // 3, and the caller judges the rest. Exponents are read too, so "1e3" is 1000. A number too
    // large for a double throws, and counts as no number.
    return std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// How --pair= asks the frames to pair; nothing for a pairing it does not
// name.
std::optional<PairBy> parsePairing(const std::optional<std::string>& text) {
  // An option not given is the default here, so the empty result is left to mean a refused text.
  if (!text || *text == kPairByNumber) return PairBy::Number;
  if (*text == kPairByTime) return PairBy::Time;
  if (*text == kPairByMatch) return PairBy::Matched;
  return std::nullopt;
}

OptionTexts takeOptionTexts(std::vector<std::string>& words) {
  OptionTexts texts;
  texts.offset = takeOption(words, kOffsetOption);
  texts.start = takeOption(words, kStartOption);
  // The "=" in the prefix keeps this from taking --pairs= as well.
  texts.pair = takeOption(words, kPairOption);
  texts.saveFolder = takeOption(words, kSaveFolderOption);
  texts.metrics = takeOption(words, kMetricsOption);
  for (std::size_t kind = 0; kind < texts.tags.size(); ++kind)
    texts.tags[kind] = takeOption(words, tagOption(kTagKinds[kind]));
  // With no "=" in the prefix, this takes any word that starts so: "--align=5" leaves "=5", and
  // "--aligned" leaves "ed", which parseAlignWindow refuses for want of the "=".
  texts.align = takeOption(words, kAlignOption);
  texts.toneMap = takeOption(words, kToneMapOption);
  texts.pairs = takeOption(words, kPairsOption);
  texts.shard = takeOption(words, kShardOption);
  return texts;
}

// The values of the program's own options, in the order they are looked
// at; the message of the first one refused.
std::optional<std::string> readValues(const OptionTexts& texts,
                                      Options& options) {
  if (texts.cache) {
    options.budgetBytes = parseByteSize(*texts.cache);
    if (!options.budgetBytes) return kBadCacheMessage;
  }
  if (texts.offset) {
    const std::optional<FrameIndex> offset = parseFrameCount(*texts.offset);
    if (!offset) return kBadOffsetMessage;
    options.offset = *offset;
  }
  if (texts.start) {
    options.start = parseStart(*texts.start);
    if (!options.start) return kBadStartMessage;
  }
  // Run even where --pair= is not given, as parsePairing supplies the default.
  const std::optional<PairBy> pairBy = parsePairing(texts.pair);
  if (!pairBy) return kBadPairMessage;
  options.pairBy = *pairBy;
  for (std::size_t kind = 0; kind < texts.tags.size(); ++kind) {
    if (texts.tags[kind] && !parseTagSetting(kTagKinds[kind], *texts.tags[kind],
                                             options.tagSettings))
      return badTagMessage(kTagKinds[kind]);
  }
  if (texts.align) {
    options.alignSeconds = parseAlignWindow(*texts.align);
    if (!options.alignSeconds) return kBadAlignMessage;
    // Looked at after the window itself, so a bad window is told before the clash with --offset.
    if (texts.offset) return kAlignWithOffsetMessage;
  }
  if (texts.toneMap) {
    const std::optional<ToneCurve> curve = toneCurveNamed(*texts.toneMap);
    if (!curve)
      return kBadToneMapMessage + toneCurveNames() + " (bt2390 by default).\n";
    options.toneCurve = *curve;
  }
  return std::nullopt;
}

// The batch mode's file and paths, or the player's save folder.
std::optional<std::string> readRun(const OptionTexts& texts, Options& options) {
  // Needs the paths that readParsed has put into the options, since a list refuses any path beside
  // it.
  if (std::optional<std::string> refused = readListOptions(
          texts.pairs, texts.shard, texts.metrics.has_value(), options))
    return refused;
  // A list names each pair's output itself, so neither the metrics file nor the save folder is set
  // for it.
  if (options.pairsFile) return std::nullopt;
  options.metricsFile = texts.metrics;
  if (options.metricsFile) {
    if (options.metricsFile->empty()) return kBadMetricsMessage;
    // A run that writes files asks nothing on the console: it may run
    // where nobody answers.
    if (!options.paths[0] || !options.paths[1]) return kBatchUsageMessage;
    return std::nullopt;
  }
  // An empty name is refused rather than passed on, because "" in the options already means the
  // current folder.
  if (texts.saveFolder && texts.saveFolder->empty())
    return kBadSaveFolderMessage;
  options.saveFolder = texts.saveFolder.value_or("");
  return std::nullopt;
}

// What the library's parser reads: its own options and the two paths.
std::optional<Refusal> readParsed(const std::vector<std::string>& words,
                                  bool printManual, Options& options) {
  // The pointers lead into the strings of `words`, which must stay unchanged while the parser is
  // built from them. The program's name is still first, where the parser expects it.
  std::vector<const char*> pointers;
  pointers.reserve(words.size());
  for (const std::string& word : words) pointers.push_back(word.c_str());
  cv::CommandLineParser parser(static_cast<int>(pointers.size()),
                               pointers.data(), commandLineKeys);
  parser.about(userManual);
  if (printManual) parser.printMessage();
  // The one refusal that waits for a key.
  if (!parser.check()) return Refusal{kRejectedMessage, true};
  // OpenCV's parser lets an option it does not know pass without an error, so the words are
  // searched for one here.
  if (const std::optional<std::string> unknown = unknownOption(words))
    return Refusal{kUnknownOptionMessage + *unknown + "\n"};
  const std::optional<int> view = readInitialView(parser);
  if (!view) return Refusal{kBadViewMessage};
  options.view = *view;
  const std::array<const char*, 2> keys = {kFirstPathKey, kSecondPathKey};
  for (std::size_t video = 0; video < keys.size(); ++video) {
    // Asked first, because getting a path that is missing would put the parser into its error
    // state. A missing path stays empty in the options.
    if (parser.has(keys[video]))
      options.paths[video] = parser.get<std::string>(keys[video]);
  }
  return std::nullopt;
}

}  // namespace

std::variant<Options, Refusal> readOptions(int argc, const char* const* argv) {
  std::string cache;
  bool cacheGiven = false;
  std::vector<std::string> words =
      withoutCacheOption(argc, argv, cache, cacheGiven);
  OptionTexts texts = takeOptionTexts(words);
  // Only a given --cache is copied, even an empty one, so that readValues can refuse "--cache=".
  if (cacheGiven) texts.cache = cache;
  Options options;
  // The manual is held back on the mere presence of a batch option, before its value is checked: a
  // batch command line that is refused does not print it either.
  if (std::optional<Refusal> refused = readParsed(
          words, !texts.metrics && !texts.pairs && !texts.shard, options))
    return *refused;
  if (std::optional<std::string> refused = readValues(texts, options))
    return Refusal{*refused};
  if (std::optional<std::string> refused = readRun(texts, options))
    return Refusal{*refused};
  return options;
}

std::optional<std::string> unknownOption(
    const std::vector<std::string>& words) {
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string& word = words[at];
    // A lone "-" is too short to be an option and is passed over, like a path.
    if (word.size() < 2 || word[0] != '-') continue;
    const std::size_t dashes = word[1] == '-' ? 2 : 1;
    // The name without its dashes and value: in "--view=2" the "=" is at 6, so 4 letters from 2
    // give "view". With no "=" the length is huge and substr runs to the end. An option such as
    // "--offset 5" also ends here, as without its "=" it was never taken out.
    const std::string name = word.substr(dashes, word.find('=') - dashes);
    bool known = false;
    for (const char* option : kParserOptions) known = known || name == option;
    if (!known) return word;
  }
  return std::nullopt;
}

std::optional<std::size_t> parseByteSize(const std::string& text) {
  std::size_t used = 0;
  const std::optional<double> number = numberAtStart(text, used);
  if (!number) return std::nullopt;
  std::string unit = text.substr(used);
  // "iB" must be tried before "B": "GiB" would otherwise lose only its last letter, and "Gi" is no
  // unit.
  for (const std::string suffix : {"iB", "B"}) {
    // True only where the unit is at least as long as the suffix, which keeps the position in the
    // compare below from wrapping under zero.
    if (unit.size() > suffix.size() - 1 &&
        unit.compare(unit.size() - suffix.size(), suffix.size(), suffix) == 0) {
      unit.erase(unit.size() - suffix.size());
      break;
    }
  }
  const std::string units = "KMGT";
  double scale = 1.0;
  if (!unit.empty()) {
    // The place in "KMGT" gives the power of 1024, in either case of letter: G is at 2, so
    // "1.5GiB" is 1.5 * 1024^3 = 1610612736 bytes.
    const std::size_t power = units.find(
        static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0]))));
    if (unit.size() != 1 || power == std::string::npos) return std::nullopt;
    scale = std::pow(kKiB, static_cast<double>(power + 1));
  }
  const double bytes = *number * scale;
  // At least a byte, and within what a size holds with room to spare.
  constexpr double kLargest =
      static_cast<double>(std::numeric_limits<std::size_t>::max()) / 2.0;
  // Checked while still a double, since converting a value that a size cannot hold is undefined.
  // An overflow to infinity is refused here too, and "0" falls under the lower bound.
  if (!(bytes >= 1.0) || bytes >= kLargest) return std::nullopt;
  // A fraction of a byte is cut off: "1.5" is 1 byte.
  return static_cast<std::size_t>(bytes);
}

std::vector<std::string> withoutCacheOption(int argc, const char* const* argv,
                                            std::string& cache, bool& given) {
  std::vector<std::string> words(argv, argv + argc);
  const std::optional<std::string> value = takeOption(words, kCacheOption);
  // `cache` is left as it was where the option is not given; only `given` tells that from an empty
  // value.
  given = value.has_value();
  if (given) cache = *value;
  return words;
}

std::optional<std::string> takeOption(std::vector<std::string>& words,
                                      const std::string& option) {
  std::optional<std::string> value;
  for (auto word = words.begin(); word != words.end();) {
    // The first word is the program's name and is never taken, whatever it looks like.
    if (word != words.begin() && word->compare(0, option.size(), option) == 0) {
      // Overwritten at each match, so the last one given wins, while the earlier ones are removed
      // all the same.
      value = word->substr(option.size());
      // erase gives the word after the one removed, so the loop must not step on as well, or it
      // would skip a word.
      word = words.erase(word);
      continue;
    }
    ++word;
  }
  return value;
}

bool parseTagSetting(TagKind kind, const std::string& text,
                     PairTagSettings& settings) {
  // Without a comma the one name goes to both videos. With one, an empty side leaves that video's
  // setting alone: ",601" sets only the second.
  const std::size_t comma = text.find(',');
  const std::array<std::string, 2> names =
      comma == std::string::npos
          ? std::array<std::string, 2>{text, text}
          : std::array<std::string, 2>{text.substr(0, comma),
                                       text.substr(comma + 1)};
  if (names[0].empty() && names[1].empty()) return false;
  // Worked on as a copy, so that a bad second name does not leave the first one applied.
  PairTagSettings set = settings;
  for (std::size_t video = 0; video < names.size(); ++video) {
    if (!names[video].empty() && !setTagNamed(kind, names[video], set[video]))
      return false;
  }
  settings = set;
  return true;
}

std::string badTagMessage(TagKind kind) {
  // For the matrix the examples read "--matrix=709", "--matrix=709,601" and "--matrix=,601"; the
  // range has names of its own, so its examples differ.
  const std::string option = tagOption(kind);
  const std::string example = kind == TagKind::Range ? "full" : "709";
  const std::string other = kind == TagKind::Range ? "limited" : "601";
  return std::string("invalid ") + tagKindName(kind) + ": use " +
         knownTagNames(kind) + "; " + option + example + " for both videos, " +
         option + example + "," + other + " for each, " + option + "," + other +
         " for the second alone.\n";
}

std::optional<FrameIndex> parseFrameCount(const std::string& text) {
  // Where the digits start: 1 after a sign, otherwise 0.
  std::size_t digits = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) digits = 1;
  // Refuses an empty text and a sign alone, and so makes text[0] below valid.
  if (digits == text.size()) return std::nullopt;
  FrameIndex frames = 0;
  for (std::size_t at = digits; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    frames = frames * 10 + (text[at] - '0');
    // Checked after each digit, not at the end, so a long row of digits is refused before the sum
    // can run away. The limit itself is still accepted.
    if (frames > kMostFrames) return std::nullopt;
  }
  return text[0] == '-' ? -frames : frames;
}

std::optional<double> parseAlignWindow(const std::string& text) {
  // A bare "--align" leaves nothing after its name.
  if (text.empty()) return kDefaultAlignSeconds;
  if (text[0] != '=') return std::nullopt;
  const std::string number = text.substr(1);
  std::size_t used = 0;
  const std::optional<double> seconds = numberAtStart(number, used);
  // The number must fill the whole text, so "5s" is refused, and so is 0.
  if (!seconds || used != number.size() || !(*seconds > 0.0) ||
      *seconds > kLongestAlignSeconds)
    return std::nullopt;
  return seconds;
}

std::optional<StartPlace> parseStart(const std::string& text) {
  // Signs are refused here because parseFrameCount would take them.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  // The last letter decides the kind: "120" is frame 120, while "12.5s" is 12.5 seconds with the
  // frame left at 0.
  if (text.back() != 's') {
    const std::optional<FrameIndex> frame = parseFrameCount(text);
    if (!frame) return std::nullopt;
    return StartPlace{*frame, std::nullopt};
  }
  const std::string number = text.substr(0, text.size() - 1);
  std::size_t used = 0;
  const std::optional<double> seconds = numberAtStart(number, used);
  // A lone "s" leaves an empty number and is refused. No lower bound is needed, as numberAtStart
  // takes no sign.
  if (!seconds || used != number.size() || !(*seconds <= kLongestSeconds))
    return std::nullopt;
  return StartPlace{0, *seconds};
}

std::optional<int> readInitialView(const cv::CommandLineParser& parser) {
  const int view = parser.get<int>(kViewKey);
  // Must come after the get, which records the error where the text is not a number. readParsed
  // has checked the parser before, so an error found here is the view's.
  if (!parser.check()) return std::nullopt;
  if (view < First || view > Split) return std::nullopt;
  return view;
}

}  // namespace drs
