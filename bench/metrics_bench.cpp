// The batch mode against FFmpeg computing the same two filters over the
// same pair on the same cores: 1080p H.264 and 2160p HEVC 10-bit pairs,
// each timed in turn, three times, and the ratio of the best of each.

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

constexpr int kRuns = 3;

// Wall time of a whole command run through the shell, process start-up included. A non-zero exit
// status gives -1, which no real duration can equal, so callers can tell a failure by its sign.
double secondsOf(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                       start)
      .count();
}

struct Pair {
  const char* name;
  std::string first;
  std::string second;
};

}  // namespace

int main(int argc, char** argv) {
  const drs::fixtures::TempDir dir;
  const std::string source1080 = dir.file("source1080.mkv");
  const std::string encode1080 = dir.file("encode1080.mp4");
  const std::string source2160 = dir.file("source2160.mp4");
  const std::string encode2160 = dir.file("encode2160.mp4");
  // The order matters: each encode reads the source written just before it, and the first failure
  // skips the rest. Encoding the source again at a higher crf gives the same pictures at lower
  // quality, so the two files of a pair match in size and rate.
  const bool written =
      drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=1920x1080:rate=30 -t 8 -pix_fmt yuv420p "
          "-c:v libx264 -crf 12 " +
          source1080) &&
      drs::fixtures::runFfmpeg("-i " + source1080 +
                               " -c:v libx264 -crf 30 " + encode1080) &&
      drs::fixtures::runFfmpeg(
          "-f lavfi -i testsrc2=size=3840x2160:rate=60 -t 2 -pix_fmt "
          "yuv420p10le -c:v libx265 -x265-params log-level=none -crf 14 " +
          source2160) &&
      drs::fixtures::runFfmpeg("-i " + source2160 +
                               " -c:v libx265 -x265-params log-level=none "
                               "-crf 30 " +
                               encode2160);
  if (!written) {
    std::printf("the clips could not be written: ffmpeg with x264, x265?\n");
    return 1;
  }
  const std::vector<Pair> pairs{{"1080p30 H.264, 8 s", source1080, encode1080},
                                {"2160p60 HEVC 10-bit, 2 s", source2160,
                                 encode2160}};
  const std::string rows = dir.file("rows.csv");
  for (const std::string& cores : drs::bench::coreSets(argc, argv)) {
    std::printf("%s:\n", drs::bench::coresName(cores).c_str());
    for (const Pair& pair : pairs) {
      // The cores prefix is joined with no space after it, so it must be empty or end in one. Both
      // commands take the same prefix.
      const std::string ours = cores + DUALREELSCOPE_BINARY + " " + pair.first +
                               " " + pair.second + " --metrics=" + rows +
                               " > /dev/null";
      // A filter output can feed only one input, so each video is split to reach both psnr and
      // ssim. The null muxer discards the resulting pictures.
      const std::string theirs =
          cores + "ffmpeg -nostdin -v error -i " + pair.first + " -i " +
          pair.second +
          " -lavfi \"[0:v]split[a1][a2];[1:v]split[b1][b2];[a1][b1]psnr;"
          "[a2][b2]ssim\" -f null -";
      double bestOurs = std::numeric_limits<double>::infinity();
      double bestTheirs = std::numeric_limits<double>::infinity();
      // Runs alternate so that a slow spell of the machine falls on both sides. Failed runs are
      // left out; a side with none that succeeded stays at infinity.
      for (int run = 0; run < kRuns; ++run) {
        const double a = secondsOf(ours);
        const double b = secondsOf(theirs);
        if (a > 0.0) bestOurs = std::min(bestOurs, a);
        if (b > 0.0) bestTheirs = std::min(bestTheirs, b);
      }
      // Time over time, inverted to give speed: 4 s for the batch against 6 s for ffmpeg prints
      // 1.50, and above 1 the batch is faster.
      std::printf(
          "  %s: batch %.2f s, ffmpeg %.2f s: %.2f of ffmpeg's speed\n",
          pair.name, bestOurs, bestTheirs, bestTheirs / bestOurs);
      std::fflush(stdout);
    }
  }
  return 0;
}
