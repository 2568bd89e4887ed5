#include "present/difference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <string>

#include "frame/convert.h"
#include "present/layout.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

TEST(Difference, TheSecondLessTheFirstAmplifiedOnMidGrey) {
  const cv::Mat first(4, 6, CV_8UC3, cv::Scalar(100, 100, 100));
  cv::Mat second = first.clone();
  second.colRange(0, 3).setTo(cv::Scalar(110, 100, 90));  // known change
  cv::Mat difference;
  differencePicture(first, second, 4, difference);
  EXPECT_EQ(difference.at<cv::Vec3b>(0, 0), cv::Vec3b(168, 128, 88));
  EXPECT_EQ(difference.at<cv::Vec3b>(3, 5), cv::Vec3b(128, 128, 128))
      << "mid grey where the two agree";
  differencePicture(first, second, 32, difference);
  EXPECT_EQ(difference.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 128, 0))
      << "held within a byte";
  const cv::Mat grey(4, 6, CV_8UC1, cv::Scalar(100));
  differencePicture(grey, second, 1, difference);
  EXPECT_EQ(difference.type(), CV_8UC3) << "grey beside colour is colour";
  EXPECT_EQ(difference.at<cv::Vec3b>(0, 0), cv::Vec3b(138, 128, 118));
}

TEST(Difference, TheViewComposesTheDifferenceOfTheShownRectangle) {
  cv::Mat first(8, 8, CV_8UC3, cv::Scalar::all(50));
  cv::Mat second = first.clone();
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

// What ffmpeg's psnr filter says of the two pictures: its average.
double ffmpegPsnr(const std::string& first, const std::string& second) {
  const std::string command = "ffmpeg -nostdin -hide_banner -i " + first +
                              " -i " + second + " -lavfi psnr -f null - 2>&1";
  const std::string output = fixtures::commandOutput(command);
  const std::size_t at = output.find("average:");
  if (at == std::string::npos) return NAN;
  return std::stod(output.substr(at + 8));
}

TEST(Psnr, InfiniteForOneFrameAndAsFfmpegSaysForKnownNoise) {
  fixtures::TempDir dir;
  cv::Mat first(120, 160, CV_8UC3);
  cv::randu(first, cv::Scalar::all(0), cv::Scalar::all(256));
  EXPECT_TRUE(std::isinf(peakSignalToNoise(first, first)));
  for (const double sigma : {2.0, 8.0, 30.0}) {
    cv::Mat noise(first.size(), CV_16SC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(sigma));
    cv::Mat noisy;
    first.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(noisy, CV_8UC3);
    const std::string a = dir.file("a.png");
    const std::string b = dir.file("b.png");
    ASSERT_TRUE(cv::imwrite(a, first) && cv::imwrite(b, noisy));
    const double theirs = ffmpegPsnr(a, b);
    ASSERT_FALSE(std::isnan(theirs)) << "is ffmpeg installed?";
    EXPECT_NEAR(peakSignalToNoise(first, noisy), theirs, 0.1) << sigma;
  }
}

}  // namespace
}  // namespace drs
