/*
 * Checks the picture that takes the first video's frame from the second's, amplifies the result
 * and centres it on mid grey, and checks the PSNR of two frames. The early tests call
 * differencePicture on made-up pictures whose answers follow from plain arithmetic. The later ones
 * go through compositionFor and composeFrames with a rectangle and a size; two decoded frames are
 * drawn in three view modes through one pair of converters, and the Difference view must equal the
 * difference of the First and Second views. PSNR is held against the figure the ffmpeg program
 * prints, so ffmpeg has to be installed.
 */
#include "present/difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <string>

#include "frame/convert.h"
#include "present/layout.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

TEST(Difference, TheSecondLessTheFirstAmplifiedOnMidGrey) {
  const cv::Mat first(4, 6, CV_8UC3, cv::Scalar(100, 100, 100));
  cv::Mat second = first.clone();
  second.colRange(0, 3).setTo(cv::Scalar(110, 100, 90));  // known change
  cv::Mat difference;
  // Each channel becomes (second - first) * gain + 128: here 10 * 4 + 128 = 168, an unchanged 128,
  // and -10 * 4 + 128 = 88.
  differencePicture(first, second, 4, difference);
  EXPECT_EQ(difference.at<cv::Vec3b>(0, 0), cv::Vec3b(168, 128, 88));
  EXPECT_EQ(difference.at<cv::Vec3b>(3, 5), cv::Vec3b(128, 128, 128))
      << "mid grey where the two agree";
  // At gain 32 the same pixel works out at 448 and -192 in its outer channels, so both ends have
  // to be clamped rather than wrapped.
  differencePicture(first, second, 32, difference);
  EXPECT_EQ(difference.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 128, 0))
      << "held within a byte";
  const cv::Mat grey(4, 6, CV_8UC1, cv::Scalar(100));
  differencePicture(grey, second, 1, difference);
  EXPECT_EQ(difference.type(), CV_8UC3) << "grey beside colour is colour";
  EXPECT_EQ(difference.at<cv::Vec3b>(0, 0), cv::Vec3b(138, 128, 118));
}

TEST(Difference, EveryPairOfLevelsAtEveryGain) {
  // Every first level down, every second level across, in both the
  // vectors and the bytes left over at a row's end.
  constexpr int kLevels = 256;
  // A row of 261 bytes is five more than a multiple of 16 or 32; the extra columns repeat the
  // second's levels 0 to 4.
  constexpr int kLeftOver = 5;
  cv::Mat first(kLevels, kLevels + kLeftOver, CV_8UC1);
  cv::Mat second(first.size(), CV_8UC1);
  for (int row = 0; row < first.rows; ++row) {
    for (int col = 0; col < first.cols; ++col) {
      first.at<uchar>(row, col) = static_cast<uchar>(row);
      second.at<uchar>(row, col) = static_cast<uchar>(col % kLevels);
    }
  }
  for (const int gain : {1, 2, 4, 8, 16, 32, 255}) {
    cv::Mat difference;
    differencePicture(first, second, gain, difference);
    // Mismatches are counted so that a broken gain reports one failure instead of up to 66,816.
    int wrong = 0;
    for (int row = 0; row < first.rows; ++row) {
      for (int col = 0; col < first.cols; ++col) {
        // Worked in int, so nothing wraps before the clamp: first 0 and second 255 at gain 255
        // make 65153, held to 255.
        const int expected =
            std::clamp((second.at<uchar>(row, col) - row) * gain + 128, 0, 255);
        if (difference.at<uchar>(row, col) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "gain " << gain;
  }
}

TEST(Difference, TheViewComposesTheDifferenceOfTheShownRectangle) {
  cv::Mat first(8, 8, CV_8UC3, cv::Scalar::all(50));
  cv::Mat second = first.clone();
  // Only the rectangle shown differs, by 10, which doubled on 128 gives 148. A cut taken from
  // anywhere else would bring in pixels of plain 128.
  second(cv::Rect(4, 4, 4, 4)).setTo(cv::Scalar::all(60));
  const cv::Rect rect(4, 4, 4, 4);
  Composition how =
      compositionFor(Difference, rect, first.size(), second.size(), {});
  how.gain = 2;
  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;
  ConverterPair converters;
  composeFrames(how, Frame::fromPicture(first), Frame::fromPicture(second),
                converters, display, slot1, slot2);
  ASSERT_EQ(display.size(), rect.size());
  EXPECT_EQ(cv::norm(display, cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(148)),
                     cv::NORM_INF),
            0.0);
}

// Two decoded frames that differ: the tool's test picture, and the same
// with its hues turned.
class DecodedPair : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string first = dir_.file("first.mkv");
    const std::string second = dir_.file("second.mkv");
    const std::string picture =
        "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 1 -pix_fmt "
        "yuv420p -c:v ffv1 ";
    ASSERT_TRUE(fixtures::runFfmpeg(picture + first));
    // The filter has to stand before the file name, since ffmpeg applies output options to the
    // file that follows them.
    ASSERT_TRUE(fixtures::runFfmpeg(picture + "-vf hue=h=30 " + second));
    readers_[0] = testing::readFirstFrame(first, frames_[0]);
    readers_[1] = testing::readFirstFrame(second, frames_[1]);
    ASSERT_TRUE(readers_[0] && readers_[1]);
  }

  cv::Mat composed(int viewMode, const cv::Rect& rect, cv::Size fitted) {
    // Whatever size is offered, the fit answers with the test's own, so the case alone decides
    // whether the rectangle is shrunk, enlarged or kept.
    const FitPicture fit = [fitted](cv::Size) { return fitted; };
    Composition how = compositionFor(viewMode, rect, frames_[0].size(),
                                     frames_[1].size(), fit);
    how.gain = kGain;
    cv::Mat display;
    cv::Mat slot1;
    cv::Mat slot2;
    composeFrames(how, frames_[0], frames_[1], converters_, display, slot1,
                  slot2);
    // The copy owns its pixels, so a later call through the same converters cannot change a
    // picture already returned.
    return display.clone();
  }

  static constexpr int kGain = 4;
  fixtures::TempDir dir_;
  std::array<std::unique_ptr<Reader>, 2> readers_;
  std::array<Frame, 2> frames_;
  ConverterPair converters_ = convertersFor(2);
};

TEST_F(DecodedPair, TheDifferenceIsThatOfWhatEachViewAloneShows) {
  struct Shown {
    const char* what;
    cv::Rect rect;
    cv::Size fitted;
  };
  for (const Shown& shown : {
           Shown{"the whole at its size", {0, 0, 320, 240}, {320, 240}},
           Shown{"a corner at its size", {37, 21, 61, 45}, {61, 45}},
           Shown{"shrunk", {0, 0, 320, 240}, {150, 112}},
           Shown{"enlarged in blocks", {37, 21, 20, 15}, {80, 60}},
       }) {
    const cv::Mat difference = composed(Difference, shown.rect, shown.fitted);
    cv::Mat expected;
    differencePicture(composed(First, shown.rect, shown.fitted),
                      composed(Second, shown.rect, shown.fitted), kGain,
                      expected);
    ASSERT_EQ(difference.size(), expected.size()) << shown.what;
    EXPECT_EQ(cv::norm(difference, expected, cv::NORM_INF), 0.0) << shown.what;
    cv::Mat fromGrey;
    cv::absdiff(difference, cv::Scalar::all(kDifferenceGrey), fromGrey);
    // Two blank or identical views would also pass the equality above, so at least one sample has
    // to leave mid grey.
    EXPECT_GT(cv::norm(fromGrey, cv::NORM_INF), 0.0)
        << shown.what << ": the two differ";
  }
}

// What ffmpeg's psnr filter says of the two pictures: its average.
double ffmpegPsnr(const std::string& first, const std::string& second) {
  // ffmpeg logs the filter's summary to standard error, which is folded into the output that is
  // read here.
  const std::string command = "ffmpeg -nostdin -hide_banner -i " + first +
                              " -i " + second + " -lavfi psnr -f null - 2>&1";
  const std::string output = fixtures::commandOutput(command);
  const std::size_t at = output.find("average:");
  if (at == std::string::npos) return NAN;
  // The 8 skips the length of "average:"; stod then stops at the first character that is not part
  // of the number.
  return std::stod(output.substr(at + 8));
}

TEST(Psnr, InfiniteForOneFrameAndAsFfmpegSaysForKnownNoise) {
  fixtures::TempDir dir;
  // A generator of the test's own, so that what ran before in the process
  // (the Windows run replays the tool's runs on the same bytes) cannot
  // change the pictures.
  cv::RNG random;
  cv::Mat first(120, 160, CV_8UC3);
  // The upper bound is exclusive, so levels run from 0 to 255.
  random.fill(first, cv::RNG::UNIFORM, cv::Scalar::all(0),
              cv::Scalar::all(256));
  EXPECT_TRUE(std::isinf(peakSignalToNoise(first, first)));
  for (const double sigma : {2.0, 8.0, 30.0}) {
    // Noise needs negative values, and 16 bits hold the sum until the conversion back clamps it:
    // 250 + 40 becomes 255. Sigma 2 gives a squared error near 4, about 42 dB.
    cv::Mat noise(first.size(), CV_16SC3);
    random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0),
                cv::Scalar::all(sigma));
    cv::Mat noisy;
    first.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(noisy, CV_8UC3);
    const std::string a = dir.file("a.png");
    const std::string b = dir.file("b.png");
    // PNG is lossless, so ffmpeg measures exactly the pixels that peakSignalToNoise is given.
    ASSERT_TRUE(cv::imwrite(a, first) && cv::imwrite(b, noisy));
    const double theirs = ffmpegPsnr(a, b);
    ASSERT_FALSE(std::isnan(theirs)) << "is ffmpeg installed?";
    EXPECT_NEAR(peakSignalToNoise(first, noisy), theirs, 0.1) << sigma;
  }
}

}  // namespace
}  // namespace drs
