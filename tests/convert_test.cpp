// Frames converted only where and as they are shown: a rectangle of the
// decoder's own picture against the same rectangle cut from the whole
// frame converted, and placed as a picture is.

#include "frame/convert.h"

#include <gtest/gtest.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>

#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

const cv::Size kSize(320, 240);
// The scaler's filter, or 8-bit planes averaged before their colours are
// converted, against halvings and a bilinear step of the converted
// picture, on the sharp and saturated edges of the tool's test picture:
// up to 3.1 levels on average. Where each stands is judged apart, against
// a pixel off (see ShowsShrunkRegionsInTheirPlace).
constexpr double kMeanLevelsOffShrunk = 3.5;

struct Format {
  const char* name;
  const char* pixelFormat;  // as the ffmpeg tool names it
};

class Converted : public ::testing::TestWithParam<Format> {
 protected:
  // A frame of the tool's own test picture, coded losslessly.
  void SetUp() override {
    const std::string clip = dir_.file("picture.mkv");
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 1 -pix_fmt " +
        std::string(GetParam().pixelFormat) + " -c:v ffv1 " + clip));
    ASSERT_TRUE(testing::readFirstFrame(clip, frame_));
    ASSERT_EQ(frame_.size(), kSize);
    whole_ = FrameConverter().whole(frame_).clone();
  }

  // The region placed from the frame, and from its whole picture.
  void place(const cv::Rect2d& region, cv::Size to, Beyond beyond,
             cv::Mat& ours, cv::Mat& theirs) {
    ours.create(to, kShownType);
    theirs.create(to, kShownType);
    converter_.place(frame_, region, beyond, ours);
    placeRegion(whole_, region, beyond, theirs);
  }

  fixtures::TempDir dir_;
  Frame frame_;
  cv::Mat whole_;
  FrameConverter converter_{2};
};

TEST_P(Converted, ShowsEnlargedCutAndCroppedRegionsAsTheWholeFrameDoes) {
  struct Shown {
    const char* what;
    cv::Rect2d region;
    cv::Size to;
    Beyond beyond;
  };
  for (const Shown& shown : {
           Shown{
               "the whole at its size", {0, 0, 320, 240}, kSize, Beyond::Edge},
           Shown{"an odd corner at its size",
                 {37, 21, 61, 45},
                 {61, 45},
                 Beyond::Edge},
           Shown{"an odd corner in blocks",
                 {37, 21, 20, 15},
                 {80, 60},
                 Beyond::Edge},
           Shown{"between pixels, enlarged",
                 {10.5, 7.25, 100.3, 80.1},
                 {150, 120},
                 Beyond::Edge},
           Shown{"past the edge onto black",
                 {-20, -10, 100, 80},
                 {100, 80},
                 Beyond::Black},
           Shown{"past the far edge, enlarged",
                 {290, 200, 60, 50},
                 {180, 150},
                 Beyond::Black},
           Shown{"wholly beyond", {400, 300, 20, 20}, {40, 40}, Beyond::Black},
       }) {
    cv::Mat ours;
    cv::Mat theirs;
    place(shown.region, shown.to, shown.beyond, ours, theirs);
    EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0.0) << shown.what;
  }
}

double meanLevelsOff(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  return cv::mean(difference.reshape(1))[0];
}

cv::Mat greyOf(const cv::Mat& picture) {
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// Shrunk, the scaler brings the rectangle to its size in the pass that
// converts it, with a filter of its own, or 8-bit video's planes are
// averaged before its colours are converted: the same picture, its sharp
// edges rounded otherwise by a few levels on average (and its colours
// beyond the screen's clipped after the averaging), and nearer to the
// whole frame's in its own place than a pixel off in any direction. The
// place is judged in grey: the whole 8-bit frame's chroma is repeated,
// not interpolated (see ColourConverter), and its colour edges sit half a
// chroma sample off where the scaler places them.
TEST_P(Converted, ShowsShrunkRegionsInTheirPlace) {
  for (const cv::Rect2d region :
       {cv::Rect2d(0, 0, 320, 240), cv::Rect2d(40, 20, 200, 160),
        cv::Rect2d(33.5, 17.25, 250.3, 190.1)}) {
    for (const cv::Size to :
         {cv::Size(160, 120), cv::Size(100, 75), cv::Size(70, 50)}) {
      cv::Mat ours;
      cv::Mat theirs;
      place(region, to, Beyond::Edge, ours, theirs);
      const cv::Rect inner(1, 1, to.width - 2, to.height - 2);
      EXPECT_LT(meanLevelsOff(ours(inner), theirs(inner)), kMeanLevelsOffShrunk)
          << region << " to " << to;
      const cv::Mat grey = greyOf(ours);
      const cv::Mat theirGrey = greyOf(theirs);
      const double inPlace = meanLevelsOff(grey(inner), theirGrey(inner));
      for (const cv::Point away : {cv::Point(1, 0), cv::Point(-1, 0),
                                   cv::Point(0, 1), cv::Point(0, -1)}) {
        EXPECT_LT(inPlace, meanLevelsOff(grey(inner + away), theirGrey(inner)))
            << region << " to " << to << ", a pixel off by " << away;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Converted,
                         ::testing::Values(Format{"yuv420p", "yuv420p"},
                                           Format{"yuv422p", "yuv422p"},
                                           Format{"yuv444p", "yuv444p"},
                                           Format{"yuv422p10", "yuv422p10le"},
                                           Format{"yuv444p12", "yuv444p12le"},
                                           Format{"gbrp", "gbrp"},
                                           Format{"yuva420p", "yuva420p"}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// The store counts a frame at what its planes take: an 8-bit 4:2:0 frame
// about half of what the same frame takes in BGR.
TEST(DecodedFrame, TakesTheMemoryOfItsOwnPlanes) {
  const fixtures::TempDir dir;
  const std::string clip = dir.file("picture.mkv");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 1 -pix_fmt yuv420p "
      "-c:v ffv1 " +
      clip));
  Frame frame;
  ASSERT_TRUE(testing::readFirstFrame(clip, frame));
  const std::size_t pixels = 640 * 480;
  EXPECT_GE(frame.bytes(), pixels * 3 / 2);
  EXPECT_LT(frame.bytes(), pixels * 2);
  EXPECT_EQ(Frame::fromPicture(cv::Mat(480, 640, CV_8UC3)).bytes(), pixels * 3);
}

}  // namespace
}  // namespace drs
