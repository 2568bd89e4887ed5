#pragma once
// The command line, read once into one record with its defaults, or
// refused with the message that says why. The library's parser keeps its
// own options (help, view) and the key list it prints; the program's
// others are taken out before it sees them, so that the list stays as
// it is printed.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/pair_list.h"
#include "frame/frame_index.h"
#include "frame/tag_choice.h"
#include "frame/tag_names.h"
#include "measure/match_map.h"
#include "frame/light.h"
#include "measure/pairing.h"
#include "present/view.h"

namespace drs {

constexpr char commandLineKeys[] =
    "{help h usage ?  |      | print this message   }"
    "{@1              |<none>| path to 1st video}"
    "{@2              |<none>| path to 2nd video}"
    "{view v          |3     | initial view}";

constexpr char userManual[] =
    "Dualreelscope Tool by Quelmo           \n"
    "--------- USER MANUAL -------------    \n"
    "Playback control                       \n"
    "    space - pause / resume             \n"
    "    esc - quit                         \n"
    "    left arrow(play) - 3 second back   \n"
    "    left arrow(pause) - 1 frame back   \n"
    "    right arrow(play) - 3 second ahead \n"
    "    right arrow(pause) - 1 frame ahead \n"
    "View                                   \n"
    "    q - zoom out                       \n"
    "    e - zoom in                        \n"
    "    wasd - pan all video               \n"
    "    1 - switch to #1 video             \n"
    "    2 - switch to #2 video             \n"
    "    3 - switch to horitonzal view      \n"
    "    4 - switch to vertical view        \n"
    "    f - switch between scale and crop  \n"
    "        (when video size are different)\n"
    "Speed                                  \n"
    "    z - speed down                     \n"
    "    x - speed reset                    \n"
    "    c - speed up                       \n";

constexpr char kFirstPathKey[] = "@1";
constexpr char kSecondPathKey[] = "@2";

// Where --start= asks to start: a frame of the first video, or a time of
// it in seconds.
struct StartPlace {
  FrameIndex frame = 0;
  std::optional<double> seconds;
};

// Every option, as given or by default.
struct Options {
  int view = Horizontal;
  // The frames' memory (--cache); without it, what holds a few seconds.
  std::optional<std::size_t> budgetBytes;
  FrameIndex offset = 0;  // the second video's frames ahead of the first
  std::optional<StartPlace> start;
  PairBy pairBy = PairBy::Number;
  // Pairing matched: the match that the alignment finds, for the player
  // and the batch alike; nothing until then.
  std::shared_ptr<const MatchMap> matches;
  // --align: the window, in seconds either way, to find the offset in.
  std::optional<double> alignSeconds;
  ToneCurve toneCurve = ToneCurve::Bt2390;  // --tonemap=
  std::string saveFolder;  // where p saves; "" for the current folder
  // The colour tags the command line sets for each video (--matrix=...).
  PairTagSettings tagSettings;
  // The batch mode's rows: a file, or "-" for standard output.
  std::optional<std::string> metricsFile;
  // The batch mode's list of pairs (--pairs=), and the share of it this
  // run takes (--shard=; every pair without it).
  std::optional<std::string> pairsFile;
  std::optional<Shard> shard;
  // As the command line gives them; a missing one is asked for.
  std::array<std::optional<std::string>, 2> paths;
};

// A command line refused: what the console is told, and whether the
// program then waits for a key before it ends, as it does where the
// library's parser itself refuses the command line.
struct Refusal {
  std::string message;
  bool waitsForKey = false;
};

// Reads the whole command line. The manual and the key list are printed
// first, whatever it holds, but in the batch mode, whose rows may go to
// standard output.
std::variant<Options, Refusal> readOptions(int argc, const char* const* argv);

// The view the command line asks for, or nothing when it is not 1 to 6 or
// not a number.
std::optional<int> readInitialView(const cv::CommandLineParser& parser);

// The bytes a size names: a whole or decimal number with K, M, G or T
// (powers of 1024, "2G", "1.5G", "512M"), or plain bytes; nothing for
// anything else, or for nothing at all.
std::optional<std::size_t> parseByteSize(const std::string& text);

// The words of the command line but `--cache=SIZE`, which the frames'
// budget is set by, given in `cache` (as written: "" where none was given).
std::vector<std::string> withoutCacheOption(int argc, const char* const* argv,
                                            std::string& cache, bool& given);

// Takes every word after the first that starts with `option` (such as
// "--offset=") out of `words`, and gives what follows it in the last of
// them; nothing where none was given.
std::optional<std::string> takeOption(std::vector<std::string>& words,
                                      const std::string& option);

// The first word after the program's name that is written as an option
// ("-x", "--name=value") but is none that the program knows; nothing where
// every one is known. Known options taken out before are not looked at.
std::optional<std::string> unknownOption(const std::vector<std::string>& words);

// A whole number of frames, such as "12" or "-3"; nothing for anything
// else, or for more frames than any video has.
std::optional<FrameIndex> parseFrameCount(const std::string& text);

// One of --matrix=, --range=, --primaries=, --transfer=: a name for both
// videos ("709"), one for each ("709,601"), or one for either alone
// ("709," or ",601"); false, leaving the settings as they were, for any
// other text.
bool parseTagSetting(TagKind kind, const std::string& text,
                     PairTagSettings& settings);
// The message that refuses a text of that option.
std::string badTagMessage(TagKind kind);
// --align's window after the option's name: "" for the default, or
// "=SECONDS" above 0; nothing for anything else.
std::optional<double> parseAlignWindow(const std::string& text);

// A frame number from 0 ("120"), or seconds with an s ("12.5s"); nothing
// for anything else.
std::optional<StartPlace> parseStart(const std::string& text);

}  // namespace drs
