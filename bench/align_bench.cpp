// The alignment's cost: --align beside a plain --metrics run of a 1080p
// pair in step, timed in turn on the same cores, and o's search of 10 s
// either way about the middle of a 1080p pair on six cores, as the
// window runs it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "bench/common.h"
#include "measure/align_run.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace {

constexpr int kRuns = 3;
constexpr char kWindowMode[] = "--window-align";
// The window's search is timed on six cores by default, as a viewer's
// machine of modest size has them; `--window-cores LIST` chooses others.
constexpr char kWindowCoresOption[] = "--window-cores";
constexpr char kSixCores[] = "0-5";

std::string windowCores(int argc, char** argv) {
  std::string cores = kSixCores;
  for (int at = 1; at + 1 < argc; ++at) {
    if (std::string(argv[at]) == kWindowCoresOption) cores = argv[at + 1];
  }
  return "taskset -c " + cores + " ";
}
// Where the search starts: the middle of the 30 s pair.
constexpr int kMiddleFrame = 450;
constexpr int kWindowLead = 12;  // the second's frames ahead in that pair

double secondsOf(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

std::string textOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// o's search, in this process: its time, and what it found.
int alignInWindow(const std::string& first, const std::string& second) {
  drs::AlignRequest request;
  request.paths = {first, second};
  request.about = kMiddleFrame;
  const auto start = std::chrono::steady_clock::now();
  const drs::AlignResult result = drs::alignVideos(request);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::printf("  o about frame %d, 10 s either way: %.2f s, %s", kMiddleFrame,
              seconds, drs::alignmentLine(result).c_str());
  return result.outcome.found ? 0 : 1;
}

bool writePair(const std::string& source, const std::string& encode,
               int seconds, int lead) {
  const std::string made = "-f lavfi -i testsrc2=size=1920x1080:rate=30 -t " +
                           std::to_string(seconds) +
                           " -pix_fmt yuv420p -c:v libx264 -crf 12 ";
  return drs::fixtures::runFfmpeg(made + source) &&
         drs::fixtures::runFfmpeg(
             "-i " + source + " -vf select='gte(n\\," + std::to_string(lead) +
             ")',setpts=N/30/TB -r 30 -c:v libx264 -crf 30 " + encode);
}

void timeBatch(const std::string& cores, const std::string& source,
               const std::string& encode, const drs::fixtures::TempDir& dir) {
  const std::string run = cores + DUALREELSCOPE_BINARY + " " + source + " " +
                          encode + " --metrics=" + dir.file("rows.csv");
  const std::string told = dir.file("told.txt");
  double plain = std::numeric_limits<double>::infinity();
  double aligned = std::numeric_limits<double>::infinity();
  for (int turn = 0; turn < kRuns; ++turn) {
    const double a = secondsOf(run + " > /dev/null 2>&1");
    const double b = secondsOf(run + " --align > " + told + " 2>&1");
    if (a > 0.0) plain = std::min(plain, a);
    if (b > 0.0) aligned = std::min(aligned, b);
  }
  const std::string said = textOf(told);
  std::printf(
      "  --metrics %.2f s, with --align %.2f s: %.2f of the plain "
      "run's time; %s",
      plain, aligned, aligned / plain,
      said.substr(0, said.find('\n') + 1).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == kWindowMode)
    return alignInWindow(argv[2], argv[3]);
  const drs::fixtures::TempDir dir;
  const std::string source = dir.file("source.mkv");
  const std::string encode = dir.file("encode.mp4");
  const std::string longSource = dir.file("long.mkv");
  const std::string longEncode = dir.file("long-encode.mp4");
  if (!writePair(source, encode, 10, 0) ||
      !writePair(longSource, longEncode, 30, kWindowLead)) {
    std::printf("the clips could not be written: ffmpeg with x264?\n");
    return 1;
  }
  std::printf("1080p30 H.264 pair in step, 10 s:\n");
  for (const std::string& cores : drs::bench::coreSets(argc, argv)) {
    std::printf(" %s:\n", drs::bench::coresName(cores).c_str());
    timeBatch(cores, source, encode, dir);
  }
  const std::string cores = windowCores(argc, argv);
  std::printf("1080p30 H.264 pair, 30 s, the first %d frames in, %s:\n",
              kWindowLead, drs::bench::coresName(cores).c_str());
  std::fflush(stdout);
  const std::string self =
      cores + argv[0] + " " + kWindowMode + " " + longEncode + " " + longSource;
  return std::system(self.c_str()) == 0 ? 0 : 1;
}
