// The batch mode against FFmpeg computing the same two filters over the
// same pair on the same cores: a camera-like 1080p30 H.264 pair of 300
// pairs (grain in both, the second's hue turned), a clean 1080p H.264
// pair and a 2160p60 HEVC 10-bit one, each timed in turn with FFmpeg,
// alternately, five times, and the ratio of the best of each, with
// FFmpeg's decoding of both alone, the bound of any batch run. Without
// `--cores`, on cores 0-5 and then 0,1. `--before BINARY` times another
// build of the program in the same turns, for a change's figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "bench/common.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace {

// The best of five: the machine is shared, and a run's worst is another's.
constexpr int kRuns = 5;

double secondsOf(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Pair {
  const char* name;
  std::string first;
  std::string second;
};

// Camera-like: grain on every frame, the second's stronger, its hue turned
// and coded coarser; x264's fastest preset, as a camera's encoder.
bool writeCameraLike(const std::string& first, const std::string& second) {
  const std::string source =
      "-f lavfi -i testsrc2=size=1920x1080:rate=30,noise=alls=";
  const std::string coding =
      " -t 10 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -crf ";
  return drs::fixtures::runFfmpeg(source + "12:allf=t" + coding + "22 " +
                                  first) &&
         drs::fixtures::runFfmpeg(source + "14:allf=t,hue=h=20" + coding +
                                  "28 " + second);
}

bool writeClean(const drs::fixtures::TempDir& dir, std::vector<Pair>& pairs) {
  const std::string source1080 = dir.file("source1080.mkv");
  const std::string encode1080 = dir.file("encode1080.mp4");
  const std::string source2160 = dir.file("source2160.mp4");
  const std::string encode2160 = dir.file("encode2160.mp4");
  const bool written =
      drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=1920x1080:rate=30 -t 8 -pix_fmt yuv420p "
          "-c:v libx264 -crf 12 " +
          source1080) &&
      drs::fixtures::runFfmpeg("-i " + source1080 + " -c:v libx264 -crf 30 " +
                               encode1080) &&
      drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=3840x2160:rate=60 -t 2 -pix_fmt "
          "yuv420p10le -c:v libx265 -x265-params log-level=none -crf 14 " +
          source2160) &&
      drs::fixtures::runFfmpeg("-i " + source2160 +
                               " -c:v libx265 -x265-params log-level=none "
                               "-crf 30 " +
                               encode2160);
  pairs.push_back({"1080p30 H.264, 8 s", source1080, encode1080});
  pairs.push_back({"2160p60 HEVC 10-bit, 2 s", source2160, encode2160});
  return written;
}

// The cores asked for, else the six and the two that the issue measures.
std::vector<std::string> coresToRun(int argc, char** argv) {
  for (int word = 1; word < argc; ++word) {
    if (std::string(argv[word]) == "--cores")
      return drs::bench::coreSets(argc, argv);
  }
  const char* const issues[] = {argv[0], "--cores", "0-5", "--cores", "0,1"};
  return drs::bench::coreSets(5, issues);
}

// The program's command, of the build at `binary`, for the pair.
std::string batchCommand(const std::string& binary, const Pair& pair,
                         const std::string& cores, const std::string& rows) {
  return cores + binary + " " + pair.first + " " + pair.second +
         " --metrics=" + rows + " > /dev/null";
}

// `--before BINARY` on the command line; empty where not given.
std::string beforeBinary(int argc, char** argv) {
  for (int word = 1; word + 1 < argc; ++word) {
    if (std::string(argv[word]) == "--before") return argv[word + 1];
  }
  return {};
}

void timePair(const Pair& pair, const std::string& cores,
              const std::string& rows, const std::string& before) {
  const std::string ours =
      batchCommand(DUALREELSCOPE_BINARY, pair, cores, rows);
  const std::string earlier =
      before.empty() ? std::string() : batchCommand(before, pair, cores, rows);
  const std::string theirs =
      cores + "ffmpeg -nostdin -v error -i " + pair.first + " -i " +
      pair.second +
      " -lavfi \"[0:v]split[a1][a2];[1:v]split[b1][b2];[a1][b1]psnr;"
      "[a2][b2]ssim\" -f null -";
  // What no batch run can beat: FFmpeg decoding both videos at once, to
  // nothing.
  const std::string decoding = cores + "ffmpeg -nostdin -v error -i " +
                               pair.first + " -i " + pair.second +
                               " -map 0:v -f null - -map 1:v -f null -";
  constexpr double kNone = std::numeric_limits<double>::infinity();
  double bestOurs = kNone;
  double bestEarlier = kNone;
  double bestTheirs = kNone;
  double bestDecoding = kNone;
  const auto keepBest = [](double seconds, double& best) {
    if (seconds > 0.0) best = std::min(best, seconds);
  };
  for (int run = 0; run < kRuns; ++run) {
    keepBest(secondsOf(ours), bestOurs);
    if (!earlier.empty()) keepBest(secondsOf(earlier), bestEarlier);
    keepBest(secondsOf(theirs), bestTheirs);
    keepBest(secondsOf(decoding), bestDecoding);
  }
  std::printf("  %s: batch %.3f s, ffmpeg %.3f s: %.2f of ffmpeg's speed\n",
              pair.name, bestOurs, bestTheirs, bestTheirs / bestOurs);
  std::printf("    decoding alone: %.3f s: at most %.2f of ffmpeg's speed\n",
              bestDecoding, bestTheirs / bestDecoding);
  if (!earlier.empty()) {
    std::printf("    before: batch %.3f s: %.2f of ffmpeg's speed\n",
                bestEarlier, bestTheirs / bestEarlier);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const drs::fixtures::TempDir dir;
  std::vector<Pair> pairs{{"1080p30 camera-like H.264, 300 pairs",
                           dir.file("camera1.mp4"), dir.file("camera2.mp4")}};
  if (!writeCameraLike(pairs[0].first, pairs[0].second) ||
      !writeClean(dir, pairs)) {
    std::printf("the clips could not be written: ffmpeg with x264, x265?\n");
    return 1;
  }
  const std::string rows = dir.file("rows.csv");
  const std::string before = beforeBinary(argc, argv);
  for (const std::string& cores : coresToRun(argc, argv)) {
    std::printf("%s:\n", drs::bench::coresName(cores).c_str());
    for (const Pair& pair : pairs) timePair(pair, cores, rows, before);
  }
  return 0;
}
