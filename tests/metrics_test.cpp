/*
 * Checks the figures PairMeter gives for pairs of frames against those that FFmpeg's psnr and ssim
 * filters write for the same pairs. Each case makes a lossless first clip, derives the second from
 * it, and runs both filters over the two files. The same files are then read back through the
 * project's reader and frame n is measured against frame n. The filters' figures and ours meet
 * only in that last loop, matched by position, so every count is checked before it.
 */
#include "measure/metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reel/reader.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// Sets how many frames testsrc2 writes, and so how many entries each stats file and each reader
// must give back.
constexpr int kFrames = 3;
constexpr double kMostDbOff = 0.01;  // as the issue holds them to
constexpr double kMostSsimOff = 0.0005;

// One frame's figures as a filter's stats file gives them, by name.
using StatsLine = std::map<std::string, double>;

// Gives one map for each line in the file's order, so entry n holds frame n's figures. A file that
// can't be opened gives an empty vector, which the size check in the test catches.
std::vector<StatsLine> readStats(const std::string& path) {
  std::vector<StatsLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    StatsLine figures;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const std::size_t colon = word.find(':');
      // An ssim line ends in a bare number in brackets, which has no name to be kept under.
      if (colon == std::string::npos) continue;
      const std::string value = word.substr(colon + 1);
      // "psnr_y:38.52" is kept as 38.52 under "psnr_y"; planes that are alike give "inf".
      figures[word.substr(0, colon)] =
          value == "inf" ? INFINITY : std::strtod(value.c_str(), nullptr);
    }
    lines.push_back(figures);
  }
  return lines;
}

// Stops at the first read that fails, so a file that won't open gives no frames and one that
// breaks off gives those before the break. The test tells both by the count.
std::vector<Frame> framesOf(const std::string& path) {
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  const std::unique_ptr<Reader> reader = openReader(path, options);
  std::vector<Frame> frames;
  if (!reader) return frames;
  Frame frame;
  FrameRead read;
  while (reader->read(&frame, read)) frames.push_back(frame);
  return frames;
}

// The strings go into ffmpeg command lines as they stand, so secondFilter must begin with the
// comma that joins it to the filters before it.
struct PairCase {
  // Also the test's name in GoogleTest: letters, digits and underscores only, and no two cases
  // alike.
  const char* name;
  const char* pixelFormat;
  const char* firstSize;
  const char* secondSize;  // scaled to the first's before the filters
  const char* secondCoding;
  // After the scaling, where the coding alone would leave the planes
  // alike: wide samples coded losslessly, blurred or turned negative.
  const char* secondFilter = "";
};

class Metrics : public ::testing::TestWithParam<PairCase> {};

// Every figure of every pair against FFmpeg's own psnr and ssim filters
// on the same pair.
TEST_P(Metrics, AgreeWithFfmpegsFilters) {
  const PairCase& c = GetParam();
  const fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mkv");
  const std::string source = std::string("-f lavfi -i testsrc2=size=") +
                             c.firstSize + ":rate=25 -frames:v " +
                             std::to_string(kFrames) + " -pix_fmt " +
                             c.pixelFormat;
  ASSERT_TRUE(fixtures::runFfmpeg(source + " -c:v ffv1 " + first));
  // Made from the first file, so the two differ only by the scaling, the extra filter and the
  // coding.
  ASSERT_TRUE(fixtures::runFfmpeg("-i " + first + " -vf scale=" + c.secondSize +
                                  ",format=" + c.pixelFormat + c.secondFilter +
                                  " " + c.secondCoding + " " + second));
  const std::string psnrLog = dir.file("psnr.log");
  const std::string ssimLog = dir.file("ssim.log");
  // The filters need both inputs at one size, so the second is scaled back: 96x72 to 128x96 in the
  // last case. An output of a filter graph feeds one input only, hence a split for each video.
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + first + " -i " + second + " -lavfi \"[1:v]scale=" + c.firstSize +
      ":flags=bicubic,format=" + c.pixelFormat +
      ",split[b1][b2];[0:v]split[a1][a2];[a1][b1]psnr=stats_file=" + psnrLog +
      ";[a2][b2]ssim=stats_file=" + ssimLog + "\" -f null -"));
  const std::vector<StatsLine> psnr = readStats(psnrLog);
  const std::vector<StatsLine> ssim = readStats(ssimLog);
  const std::vector<Frame> firsts = framesOf(first);
  const std::vector<Frame> seconds = framesOf(second);
  // The loop indexes all four by n, so a short one has to end the test here.
  ASSERT_EQ(psnr.size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(ssim.size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(firsts.size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(seconds.size(), static_cast<std::size_t>(kFrames));
  PairMeter meter;
  // Infinity less infinity is NaN, which fails any comparison, so an infinite figure is matched by
  // its kind and sign. If ours alone is infinite, the difference is too, and the check fails.
  const auto near = [](double ours, double theirs, double most) {
    return std::isinf(theirs) ? std::isinf(ours) && ours > 0
                              : std::abs(ours - theirs) <= most;
  };
  for (int n = 0; n < kFrames; ++n) {
    SCOPED_TRACE("pair " + std::to_string(n));
    const std::optional<PairMetrics> ours =
        meter.measure(*firsts[n].decoded(), *seconds[n].decoded());
    ASSERT_TRUE(ours);
    EXPECT_PRED3(near, ours->psnrY, psnr[n].at("psnr_y"), kMostDbOff);
    EXPECT_PRED3(near, ours->psnrU, psnr[n].at("psnr_u"), kMostDbOff);
    EXPECT_PRED3(near, ours->psnrV, psnr[n].at("psnr_v"), kMostDbOff);
    EXPECT_PRED3(near, ours->psnrAll, psnr[n].at("psnr_avg"), kMostDbOff);
    // SSIM is at most 1 and so finite, and needs no case for infinity.
    EXPECT_NEAR(ours->ssimY, ssim[n].at("Y"), kMostSsimOff);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Metrics,
    ::testing::Values(
        PairCase{"yuv420p", "yuv420p", "128x96", "128x96",
                 "-c:v libx264 -crf 35"},
        PairCase{"yuv420p10", "yuv420p10le", "128x96", "128x96",
                 "-c:v libx264 -crf 35"},
        PairCase{"yuv444p", "yuv444p", "128x96", "128x96",
                 "-c:v libx264 -crf 30"},
        PairCase{"yuv444p10", "yuv444p10le", "130x98", "130x98",
                 "-c:v libx264 -crf 30"},
        // Widths that leave samples, blocks and windows over past the
        // vector units' steps; 12 bits, and the full 16, far apart, whose
        // differences no 16 bits hold nor their sums 32.
        PairCase{"yuv420p_ragged", "yuv420p", "142x98", "142x98",
                 "-c:v libx264 -crf 35"},
        PairCase{"yuv420p10_ragged", "yuv420p10le", "142x98", "142x98",
                 "-c:v libx264 -crf 35"},
        PairCase{"yuv444p12", "yuv444p12le", "142x98", "142x98", "-c:v ffv1",
                 ",gblur=sigma=0.7"},
        PairCase{"yuv444p16_negated", "yuv444p16le", "142x98", "142x98",
                 "-c:v ffv1", ",negate"},
        PairCase{"identical", "yuv420p", "128x96", "128x96", "-c:v ffv1"},
        PairCase{"smaller_second", "yuv420p", "128x96", "96x72", "-c:v ffv1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drs
