// The real program under X: the pointer over the strip reads out the pair
// under it, both frames' numbers and FFmpeg's own figures for them.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "present/number.h"
#include "present/strip.h"
#include "present/strip_text.h"
#include "tests/e2e/session.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

constexpr int kPairs = 200;

// One figure of each frame from FFmpeg's metadata print: `key` of frame n.
std::map<int, double> figuresOf(const std::string& printed,
                                const std::string& key) {
  std::map<int, double> figures;
  std::ifstream in(printed);
  std::string line;
  int frame = -1;
  while (std::getline(in, line)) {
    if (line.rfind("frame:", 0) == 0) frame = std::stoi(line.substr(6));
    if (line.rfind(key + "=", 0) == 0)
      figures[frame] = std::stod(line.substr(key.size() + 1));
  }
  return figures;
}

// Well inside a rounding step of the last decimal shown: our figure and
// FFmpeg's, a float and a double apart, are written alike.
bool roundsClearly(double value, int decimals) {
  const double scaled = value * std::pow(10.0, decimals);
  return std::abs(scaled - std::floor(scaled) - 0.5) < 0.4;
}

bool noHatch(const cv::Mat& shot) {
  if (shot.rows < 240 + kStripRows) return false;
  const cv::Mat below = shot.rowRange(shot.rows - kStripRows, shot.rows);
  cv::Mat hatched;
  cv::inRange(below, cv::Scalar(68, 48, 48), cv::Scalar(72, 52, 52), hatched);
  return cv::countNonZero(hatched) == 0;
}

// FFmpeg's own PSNR-Y and SSIM-Y of every pair, by frame.
struct Reference {
  std::map<int, double> psnrY;
  std::map<int, double> ssimY;
};

Reference referenceOf(const fixtures::TempDir& dir, const std::string& first,
                      const std::string& second) {
  const std::string psnr = dir.file("psnr.txt");
  const std::string ssim = dir.file("ssim.txt");
  const std::string inputs = "-i " + first + " -i " + second;
  EXPECT_TRUE(fixtures::runFfmpeg(
      inputs + " -lavfi \"[0:v][1:v]psnr,metadata=mode=print:file=" + psnr +
      "\" -f null -"));
  EXPECT_TRUE(fixtures::runFfmpeg(
      inputs + " -lavfi \"[0:v][1:v]ssim,metadata=mode=print:file=" + ssim +
      "\" -f null -"));
  return {figuresOf(psnr, "lavfi.psnr.psnr.y"),
          figuresOf(ssim, "lavfi.ssim.Y")};
}

// A column in the left half, whose pair's figures round clearly; the
// half's end where none does.
int clearColumn(const Reference& reference, int width) {
  for (int column = width / 8; column < width / 2; ++column) {
    const auto pair = static_cast<int>(stripPair(column, kPairs, width));
    if (roundsClearly(reference.psnrY.at(pair), kShownDecimals) &&
        roundsClearly(reference.ssimY.at(pair), 4))
      return column;
  }
  return width / 2;
}

// What the strip reads out with the pointer over `column`: by number,
// both frames are the pair's.
StripHover expectedReadout(const Reference& reference, int column, int width) {
  const FrameIndex pair = stripPair(column, kPairs, width);
  PairReadout readout;
  readout.pair = pair;
  readout.first = pair;
  readout.second = pair;
  readout.psnrY =
      static_cast<float>(reference.psnrY.at(static_cast<int>(pair)));
  readout.ssimY =
      static_cast<float>(reference.ssimY.at(static_cast<int>(pair)));
  return {column, pairReadoutText(readout)};
}

TEST(StripHover, ThePointerOverTheStripReadsOutThePairUnderIt) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display with xdotool";
  const fixtures::TempDir dir;
  const std::string source = dir.file("hover-source.mkv");
  const std::string encode = dir.file("hover-encode.mp4");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v " +
      std::to_string(kPairs) + " -pix_fmt yuv420p -c:v ffv1 " + source));
  ASSERT_TRUE(
      fixtures::runFfmpeg("-i " + source + " -c:v libx264 -crf 30 " + encode));
  const Reference reference = referenceOf(dir, source, encode);
  ASSERT_EQ(reference.psnrY.size(), static_cast<std::size_t>(kPairs));
  ASSERT_EQ(reference.ssimY.size(), static_cast<std::size_t>(kPairs));

  Session session({source, encode});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  Session::sendKeys(*window, "space m");
  const cv::Mat measured = session.captureUntil(*window, noHatch);
  ASSERT_TRUE(noHatch(measured)) << "every pair measured";
  const int width = measured.cols;
  const int column = clearColumn(reference, width);
  ASSERT_LT(column, width / 2);
  StripDrawing expected;
  expected.hover = expectedReadout(reference, column, width);
  cv::Mat drawn(kStripRows, width, CV_8UC3);
  drawStrip(expected, drawn);
  const cv::Rect box = hoverBox(*expected.hover, width);

  const int top = measured.rows - kStripRows;
  // From another place first: a pointer left where a run before this one
  // left it would not move, and the window would hear of no move.
  Session::point(*window, {column, top - kStripRows});
  Session::point(*window, {column, top + kStripPlotRows / 2});
  const auto readsOut = [&](const cv::Mat& shot) {
    if (shot.size() != measured.size()) return false;
    const cv::Mat strip = shot.rowRange(top, shot.rows);
    return cv::norm(strip(box), drawn(box), cv::NORM_INF) == 0.0;
  };
  const cv::Mat shot = session.captureUntil(*window, readsOut);
  EXPECT_TRUE(readsOut(shot)) << expected.hover->text;
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace drs::e2e
