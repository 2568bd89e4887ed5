#pragma once
// Start-up: the command line, the manual, the paths, opening both videos
// and handing a ready state to the loop.

#include <iosfwd>
#include <opencv2/core/utility.hpp>
#include <optional>
#include <string>
#include <vector>

#include "player/state.h"
#include "reel/reader.h"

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

constexpr int kExitOk = 0;
constexpr int kExitFailure = -1;
constexpr float kCentre = 0.5F;  // the middle of the picture

std::string buildWindowTitle(const std::string& path1,
                             const std::string& path2);

// What the process sets up before it opens a video, as playing asks:
// the library's threads sized to the cores allowed, fine waits, and the
// heaps' large blocks given back to the system when freed. The benchmarks
// start this way too, so that they measure what the program runs.
void readyForPlayback();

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
// them; nothing where none was given. Options the library's parser does
// not know of are taken out first, so that its key list stays as it is
// printed.
std::optional<std::string> takeOption(std::vector<std::string>& words,
                                      const std::string& option);

// The first word after the program's name that is written as an option
// ("-x", "--name=value") but is none that the program knows; nothing where
// every one is known. Known options taken out before are not looked at.
std::optional<std::string> unknownOption(const std::vector<std::string>& words);

// A whole number of frames, such as "12" or "-3"; nothing for anything
// else, or for more frames than any video has.
std::optional<FrameIndex> parseFrameCount(const std::string& text);

// Where --start= asks to start: a frame of the first video, or a time of
// it in seconds.
struct StartPlace {
  FrameIndex frame = 0;
  std::optional<double> seconds;
};
// A frame number from 0 ("120"), or seconds with an s ("12.5s"); nothing
// for anything else.
std::optional<StartPlace> parseStart(const std::string& text);

// A path from the command line, else one word asked for on the console;
// empty at the end of input.
std::string obtainPath(const cv::CommandLineParser& parser,
                       const std::string& key, const std::string& prompt,
                       std::istream& in, std::ostream& out);

// Fills everything but the videos and paths, which must be open already.
void prepareState(PlayerState& state);

// The whole program: returns the exit status.
int runDualreelscope(int argc, const char* const* argv, std::istream& in,
                     std::ostream& out);

}  // namespace drs
