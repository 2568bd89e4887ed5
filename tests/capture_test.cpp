#include "reel/capture.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>

#include "frame/convert.h"
#include "reel/reel.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// How far apart two decodings of the same frame may lie: the command-line
// tool and the library convert colours with their own rounding.
constexpr double kSameFrameMeanDifference = 3.0;

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
  const cv::Scalar perChannel = cv::mean(cv::abs(a - b));
  return (perChannel[0] + perChannel[1] + perChannel[2]) / 3.0;
}

class Rotation : public ::testing::TestWithParam<int> {};

// A clip that carries a rotation in its metadata, as phones write portrait
// video, shows upright: as the ffmpeg tool itself turns its frames.
TEST_P(Rotation, ShowsFramesAsFfmpegTurnsThem) {
  const fixtures::TempDir dir;
  const std::string plain = dir.file("plain.avi");
  const std::string turned = dir.file("turned.mp4");
  // Not square, and frame 3 (two cells lit at one end) reads differently
  // after every turn, so that any wrong turn shows.
  constexpr FrameIndex kAsymmetric = 3;
  ASSERT_TRUE(fixtures::writeClip(plain, {{160, 96}, 5, 25.0}));
  ASSERT_TRUE(fixtures::runFfmpeg("-i " + plain +
                                  " -c copy -metadata:s:v:0 rotate=" +
                                  std::to_string(GetParam()) + " " + turned));
  ASSERT_TRUE(
      fixtures::runFfmpeg("-i " + turned + " " + dir.file("expected%d.png")));
  // The tool numbers its pictures from 1.
  const cv::Mat reference =
      cv::imread(dir.file("expected4.png"), cv::IMREAD_COLOR);
  ASSERT_FALSE(reference.empty());

  Capture capture;
  ASSERT_TRUE(capture.open(turned));
  cv::Mat frame;
  for (FrameIndex index = 0; index <= kAsymmetric; ++index)
    ASSERT_TRUE(capture.readUpright(frame));
  ASSERT_EQ(frame.size(), reference.size());
  EXPECT_LT(meanDifference(frame, reference), kSameFrameMeanDifference);

  // The reel turns every frame it decodes, and tells the upright size.
  Reel reel;
  ASSERT_TRUE(reel.open(turned, std::size_t{16} << 20U));
  EXPECT_EQ(reel.frameSize(), reference.size());
  const std::optional<StoredFrame> stored = reel.take(kAsymmetric);
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->picture.size(), reference.size());
  FrameConverter converter;
  EXPECT_LT(meanDifference(converter.whole(stored->picture), reference),
            kSameFrameMeanDifference);
}

INSTANTIATE_TEST_SUITE_P(QuarterTurns, Rotation,
                         ::testing::Values(0, 90, 180, 270),
                         [](const auto& info) {
                           return "by_" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace drs
