/*
 * Checks how alignFrames brings two frames of different sizes to one common size, by centring on
 * black in Crop or stretching in Scale. Each test builds a white pair with pairOf, runs alignPair,
 * then reads the results back from the pair's own frames, which the call updates in place. White
 * frames let whiteArea measure the placement from pixels alone.
 */
#include "present/align.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kBlack(0, 0, 0);

// A pair as the player keeps it.
struct Pair {
  cv::Mat frame1, frame2, aligned1, aligned2;
  int fitMode = Scale;
  int commonWidth = 0, commonHeight = 0;
};

void alignPair(Pair& pair) {
  const cv::Size common = alignFrames(pair.fitMode, pair.frame1, pair.frame2,
                                      pair.aligned1, pair.aligned2);
  pair.commonWidth = common.width;
  pair.commonHeight = common.height;
}

Pair pairOf(cv::Size size1, cv::Size size2, int fitMode) {
  Pair state;
  state.frame1 = cv::Mat(size1, CV_8UC3, cv::Scalar::all(255));
  state.frame2 = cv::Mat(size2, CV_8UC3, cv::Scalar::all(255));
  state.fitMode = fitMode;
  return state;
}

// Where a white frame landed on its black canvas.
cv::Rect whiteArea(const cv::Mat& canvas) {
  cv::Mat grey;
  // The frames are pure white or black, so one channel tells them apart, and boundingRect needs a
  // single-channel image. It bounds the non-zero pixels.
  cv::extractChannel(canvas, grey, 0);
  return cv::boundingRect(grey);
}

TEST(AlignFrames, CropCentresEachFrameOnABlackCanvas) {
  struct Case {
    cv::Size size1, size2, common;
    cv::Rect placed1, placed2;
  };
  for (const Case& c : {
           // The common size takes the larger width and the larger height, which may come from
           // different frames: 1920x800 with 1280x1080 gives 1920x1080. An odd margin rounds down:
           // (1920 - 1281) / 2 gives 319.
           Case{{1920, 1080},
                {1280, 720},
                {1920, 1080},
                {0, 0, 1920, 1080},
                {320, 180, 1280, 720}},
           Case{{1920, 800},
                {1280, 1080},
                {1920, 1080},
                {0, 140, 1920, 800},
                {320, 0, 1280, 1080}},
           Case{{1281, 721},
                {1920, 1080},
                {1920, 1080},
                {319, 179, 1281, 721},
                {0, 0, 1920, 1080}},
           Case{{1920, 200},
                {300, 1080},
                {1920, 1080},
                {0, 440, 1920, 200},
                {810, 0, 300, 1080}},
       }) {
    Pair state = pairOf(c.size1, c.size2, Crop);
    alignPair(state);
    EXPECT_EQ(cv::Size(state.commonWidth, state.commonHeight), c.common);
    EXPECT_EQ(state.frame1.size(), c.common);
    EXPECT_EQ(state.frame2.size(), c.common);
    EXPECT_EQ(whiteArea(state.frame1), c.placed1) << c.size1;
    EXPECT_EQ(whiteArea(state.frame2), c.placed2) << c.size2;
    // The last pixel is white only where the second frame fills the canvas; at 1280 wide it ends
    // at column 1599 of 1919.
    EXPECT_EQ(
        state.frame2.at<cv::Vec3b>(c.common.height - 1, c.common.width - 1),
        c.placed2.size() == c.common ? kWhite : kBlack);
  }
}

TEST(AlignFrames, ScaleStretchesEachAxisToTheCommonSize) {
  Pair state = pairOf({1920, 800}, {1280, 1080}, Scale);
  state.frame2.at<cv::Vec3b>(1079, 1279) = kBlack;
  alignPair(state);
  EXPECT_EQ(state.frame1.size(), cv::Size(1920, 1080));
  EXPECT_EQ(state.frame2.size(), cv::Size(1920, 1080));
  EXPECT_EQ(state.frame1.at<cv::Vec3b>(0, 0), kWhite);
  EXPECT_EQ(state.frame2.at<cv::Vec3b>(1079, 1919), kBlack)
      << "the corner moved with the stretch";
}

TEST(AlignFrames, FramesOfTheCommonSizeStayAsTheyAreInBothModes) {
  for (int fit : {Scale, Crop}) {
    Pair state = pairOf({640, 360}, {640, 360}, fit);
    // These headers share the pixels and keep them allocated, so equal data pointers mean that no
    // frame was copied or replaced.
    const cv::Mat before1 = state.frame1;
    const cv::Mat before2 = state.frame2;
    alignPair(state);
    EXPECT_EQ(state.frame1.data, before1.data) << fit;
    EXPECT_EQ(state.frame2.data, before2.data) << fit;
  }
}

TEST(AlignFrames, AnAlignedPairIsAlignedAgainWithoutChange) {
  Pair state = pairOf({1920, 1080}, {1280, 720}, Crop);
  alignPair(state);
  // A deep copy, since a plain Mat would share pixels with the frame and hide a change made in
  // place.
  const cv::Mat once = state.frame2.clone();
  state.fitMode =
      Scale;  // a fit change while paused shows only on the next pair
  alignPair(state);
  EXPECT_EQ(cv::norm(state.frame2, once, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace drs
