// 8-bit 4:4:4 Y'CbCr converted in vectors, against FFmpeg's own tool
// converting the same frame with exact rounding: for each matrix the
// scaler has a table of its own, both ranges, and a width whose last
// pixels fall outside a whole vector.

#include "frame/yuv_rows.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>

#include "frame/simd.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// Exact rounding both ways: a level where a component lies near a half.
constexpr double kMostLevelsOff = 1.0;

struct Tagging {
  const char* name;
  const char* matrix;  // as the tool names it
  const char* range;
};

TEST(ConvertYuv444, AgreesWithTheToolsExactConversion) {
  if (!ssse3Here()) GTEST_SKIP() << "no SSSE3 here";
  const fixtures::TempDir dir;
  for (const Tagging& tagging : {Tagging{"BT.709 limited", "bt709", "tv"},
                                 Tagging{"BT.601 full", "smpte170m", "pc"},
                                 Tagging{"BT.2020 limited", "bt2020nc", "tv"},
                                 Tagging{"FCC full", "fcc", "pc"}}) {
    const std::string clip = dir.file(std::string(tagging.matrix) + ".mkv");
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=97x64:rate=25 -frames:v 1 -pix_fmt "
        "yuv444p -colorspace " +
        std::string(tagging.matrix) + " -color_range " + tagging.range +
        " -c:v ffv1 " + clip));
    const std::string png = dir.file(std::string(tagging.matrix) + ".png");
    std::string convert = "-i " + clip;
    convert += std::string(" -vf scale=in_color_matrix=") + tagging.matrix;
    convert += std::string(":in_range=") + tagging.range;
    convert += ":out_range=pc:flags=bicubic+accurate_rnd,format=bgr24";
    convert += " -frames:v 1 ";
    ASSERT_TRUE(fixtures::runFfmpeg(convert.append(png)));
    const cv::Mat theirs = cv::imread(png, cv::IMREAD_COLOR);
    Frame frame;
    ASSERT_TRUE(testing::readFirstFrame(clip, frame));
    ASSERT_NE(frame.decoded(), nullptr);
    cv::Mat ours(frame.size(), CV_8UC3);
    ASSERT_TRUE(convertYuv444(
        *frame.decoded(), {frame.tags().matrix, frame.tags().fullRange}, ours))
        << tagging.name;
    EXPECT_LE(testing::mostApart(ours, theirs), kMostLevelsOff) << tagging.name;
  }
}

}  // namespace
}  // namespace drs
