// Chroma at edges of colour as FFmpeg's own tool converts it: a frame of
// sharp colour edges, coded losslessly at 8, 10 and 12 bits, against the
// tool's rgb24 of the same frame, pixel for pixel, on every way the frame
// reaches the screen at its size and the whole frame that is saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "frame/convert.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

const cv::Size kSize(320, 240);
// Rounding: the scaler's own writers of rgb24 and of bgr24, which the
// screen takes, differ by up to 5 levels on these frames. A chroma sample
// misplaced or blurred across an edge of colour is tens of levels off.
constexpr int kFewLevels = 5;
// The share of the picture allowed beyond those few levels.
constexpr double kMostShareOff = 0.001;
// A 16-bit level for each 8-bit one.
constexpr double kEightBitLevel = 257.0;

struct Coded {
  const char* name;
  const char* pixelFormat;  // as the ffmpeg tool names it
  const char* source;       // a picture of the tool's own, sharp edges
  const char* codec;        // lossless
};

void PrintTo(const Coded& coded, std::ostream* out) { *out << coded.name; }

// The tool's conversion of the clip's first frame, as in
// `ffmpeg -i F -frames:v 1 -pix_fmt rgb24 -f rawvideo -`, in the order the
// vision library keeps pictures (BGR); empty where the tool fails.
cv::Mat toolsRgb24(const std::string& clip, const std::string& raw,
                   cv::Size size) {
  if (!fixtures::runFfmpeg("-i " + clip +
                           " -frames:v 1 -pix_fmt rgb24 -f rawvideo " + raw))
    return {};
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  cv::Mat rgb(size, CV_8UC3);
  if (bytes.size() != rgb.total() * rgb.elemSize()) return {};
  std::copy(bytes.begin(), bytes.end(), rgb.ptr<char>());
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

// The share of pixels with a channel more than a few levels off.
double shareOff(const cv::Mat& ours, const cv::Mat& theirs) {
  if (ours.size() != theirs.size() || ours.type() != theirs.type()) return 1.0;
  cv::Mat apart;
  cv::absdiff(ours, theirs, apart);
  cv::Mat channels[3];
  cv::split(apart, channels);
  cv::Mat worst = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  return static_cast<double>(cv::countNonZero(worst > kFewLevels)) /
         static_cast<double>(worst.total());
}

class ChromaEdges : public ::testing::TestWithParam<Coded> {};

TEST_P(ChromaEdges, MatchTheToolsConversionPixelForPixel) {
  const Coded& coded = GetParam();
  const fixtures::TempDir dir;
  const std::string clip = dir.file("edges.mkv");
  ASSERT_TRUE(fixtures::runFfmpeg(
      std::string("-f lavfi -i ") + coded.source + "=size=" +
      std::to_string(kSize.width) + "x" + std::to_string(kSize.height) +
      ":rate=25 -frames:v 1 -pix_fmt " + coded.pixelFormat +
      " -colorspace bt709 -color_range tv -c:v " + coded.codec + " " + clip));
  const cv::Mat theirs = toolsRgb24(clip, dir.file("edges.rgb"), kSize);
  ASSERT_FALSE(theirs.empty());
  Frame frame;
  ASSERT_TRUE(testing::readFirstFrame(clip, frame));
  ASSERT_EQ(frame.size(), kSize);

  FrameConverter converter(2);
  EXPECT_LE(shareOff(converter.whole(frame), theirs), kMostShareOff)
      << "the whole frame";
  // 8 bits go the scaler's fast way, there and in the tool alike.
  if (!deeperThanEightBits(frame.tags().format)) {
    EXPECT_EQ(testing::mostApart(converter.whole(frame), theirs), 0.0);
  }
  cv::Mat placed(kSize, kShownType);
  converter.place(frame, cv::Rect2d({0, 0}, kSize), Beyond::Edge, placed);
  EXPECT_LE(shareOff(placed, theirs), kMostShareOff) << "on screen";
  const cv::Rect corner(37, 21, 161, 115);
  cv::Mat cut(corner.size(), kShownType);
  converter.place(frame, corner, Beyond::Edge, cut);
  EXPECT_LE(shareOff(cut, theirs(corner)), kMostShareOff) << "a cut";
  const cv::Mat deep = converter.wholeAtDepth(frame);
  cv::Mat saved;
  deep.convertTo(saved, CV_8UC3,
                 deep.depth() == CV_16U ? 1.0 / kEightBitLevel : 1.0);
  EXPECT_LE(shareOff(saved, theirs), kMostShareOff) << "saved";
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ChromaEdges,
    ::testing::Values(
        Coded{"bars_420_8_bits", "yuv420p", "smptehdbars", "ffv1"},
        Coded{"picture_420_8_bits", "yuv420p", "testsrc2", "ffv1"},
        Coded{"bars_420_10_bits", "yuv420p10le", "smptehdbars", "ffv1"},
        Coded{"picture_420_10_bits", "yuv420p10le", "testsrc2", "ffv1"},
        Coded{"picture_420_12_bits", "yuv420p12le", "testsrc2", "ffv1"},
        Coded{"picture_422_10_bits", "yuv422p10le", "testsrc2", "ffv1"},
        Coded{"picture_422_12_bits", "yuv422p12le", "testsrc2", "ffv1"},
        // HEVC tags its chroma as sited left.
        Coded{"picture_420_10_bits_hevc", "yuv420p10le", "testsrc2",
              "libx265 -x265-params lossless=1:log-level=0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drs
