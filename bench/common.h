#pragma once
// What the benchmarks share: generated clips and a window to play them in.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "player/state.h"
#include "reel/reader.h"
#include "tests/fixtures/clips.h"

namespace drs::bench {

// Writes a clip of camera-like pictures (the recipe's size, length, rate,
// and its reel as the seed) in H.264 where that encoder is present, else
// MJPEG; returns the codec used, empty when neither writes.
std::string writeBenchClip(const std::string& stem,
                           const fixtures::ClipSpec& recipe, std::string& path);

// Writes the same camera-like pictures as H.264 with key frames
// `keyInterval` apart, through the ffmpeg command (the library's writer
// sets no interval); false where that command is missing or fails.
bool writeLongGopClip(const std::string& path, const fixtures::ClipSpec& recipe,
                      int keyInterval);

// Every frame of the clip read and converted through the reader of that
// kind, its decoder's threads as each video's are in the program: the
// frames read.
int readEveryFrame(const std::string& path, ReaderKind kind);

// Opens both clips into a state that plays in the real window, with the
// budget given for their frames, else the program's own.
bool openInWindow(PlayerState& state, const std::string& path1,
                  const std::string& path2,
                  std::optional<std::size_t> budgetBytes = std::nullopt);

// `--cache MIB` on the command line: the budget for both videos' frames,
// as the program's own option sets it.
std::optional<std::size_t> budgetGiven(int argc, char** argv);

double secondsNow();
// Counts the pictures shown while the first clip plays, and ends the loop
// once it has ended.
void countPasses(PlayerState& state, int& passes);
// The machine's one steady clock, in ms: the same in every process.
double steadyMs();

// The pairs that the step and start-up benchmarks run, by name.
struct BenchPair {
  const char* name;
  cv::Size size;
};
const std::vector<BenchPair>& steppedPairs();  // 1080p and 2160p
// The cores each run is given, as a prefix to its command: each
// `--cores LIST` on the command line (as taskset -c takes it, or "all"),
// else all the process may run on and then the first two of those.
std::vector<std::string> coreSets(int argc, const char* const* argv);
// The same, with these counts of the first cores where none is given (0
// for all of them).
std::vector<std::string> coreSets(int argc, const char* const* argv,
                                  const std::vector<std::size_t>& counts);
// "all cores", or "cores 0,1" for such a prefix.
std::string coresName(const std::string& prefix);
// The heading of a pair's run on one of those, printed at once.
void printPairHeading(const BenchPair& pair, const std::string& cores);
// Whether the pair is to run: `--only NAME` on the command line names the
// one pair that does.
bool pairChosen(const BenchPair& pair, int argc, const char* const* argv);

// The process's resident memory in KiB; 0 where it cannot be read.
long residentKb();
// The most resident memory the process has had, in KiB; 0 where unknown.
long peakResidentKb();

}  // namespace drs::bench
