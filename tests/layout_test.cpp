#include "present/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame/convert.h"

namespace drs {
namespace {

// A pair and its picture, as the player keeps them.
struct Pair {
  cv::Mat frame1, frame2, display, slot1, slot2;
  cv::Rect viewRect;
  int viewMode = Horizontal;
  FitPicture fit;
};

// Pictures composed as the capture's frames are.
void composePictures(const Composition& how, const cv::Mat& first,
                     const cv::Mat& second, Pair& state) {
  ConverterPair converters;
  composeFrames(how, Frame::fromPicture(first), Frame::fromPicture(second),
                converters, state.display, state.slot1, state.slot2);
}

void composeView(Pair& state) {
  composePictures(
      compositionFor(state.viewMode, state.viewRect, state.frame1.size(),
                     state.frame2.size(), state.fit),
      state.frame1, state.frame2, state);
}

// Two frames of one size, each a single colour, and the rectangle to show.
Pair pairOf(cv::Size size, int type1, int type2, cv::Rect rect) {
  Pair state;
  state.frame1 = cv::Mat(size, type1, cv::Scalar(10, 20, 30));
  state.frame2 = cv::Mat(size, type2, cv::Scalar(200, 150, 100));
  state.viewRect = rect;
  return state;
}

TEST(ComposeView, EachViewHasItsSizeAndSlots) {
  struct Case {
    int view;
    cv::Size display;
    cv::Point second;  // where the second slot starts
  };
  for (const Case& c : {Case{First, {1920, 1080}, {-1, -1}},
                        Case{Second, {1920, 1080}, {-1, -1}},
                        Case{Horizontal, {3840, 1080}, {1920, 0}},
                        Case{Vertical, {1920, 2160}, {0, 1080}}}) {
    Pair state = pairOf({1920, 1080}, CV_8UC3, CV_8UC3, {0, 0, 1920, 1080});
    state.viewMode = c.view;
    composeView(state);
    EXPECT_EQ(state.display.size(), c.display) << "view " << c.view;
    EXPECT_EQ(state.display.type(), CV_8UC3);
    const cv::Vec3b topLeft = state.display.at<cv::Vec3b>(0, 0);
    EXPECT_EQ(topLeft, c.view == Second ? cv::Vec3b(200, 150, 100)
                                        : cv::Vec3b(10, 20, 30));
    if (c.second.x < 0) continue;
    EXPECT_EQ(state.display.at<cv::Vec3b>(c.second), cv::Vec3b(200, 150, 100));
    EXPECT_EQ(state.display.at<cv::Vec3b>(
                  c.second - cv::Point(c.second.x > 0, c.second.y > 0)),
              cv::Vec3b(10, 20, 30))
        << "no gap between the slots";
  }
}

TEST(ComposeView, CutsTheRectangleFromBothFrames) {
  Pair state = pairOf({1920, 1080}, CV_8UC3, CV_8UC3, {864, 486, 192, 108});
  state.frame1.at<cv::Vec3b>(486, 864) = {1, 2, 3};
  state.frame2.at<cv::Vec3b>(486 + 107, 864 + 191) = {4, 5, 6};
  state.viewMode = Horizontal;
  composeView(state);
  EXPECT_EQ(state.display.size(), cv::Size(384, 108));
  EXPECT_EQ(state.display.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
  EXPECT_EQ(state.display.at<cv::Vec3b>(107, 383), cv::Vec3b(4, 5, 6));
}

TEST(ComposeView, ShowsGreyPicturesInColour) {
  Pair grey = pairOf({64, 48}, CV_8UC1, CV_8UC1, {0, 0, 64, 48});
  grey.viewMode = Horizontal;
  composeView(grey);
  EXPECT_EQ(grey.display.type(), CV_8UC3);
  EXPECT_EQ(grey.display.at<cv::Vec3b>(0, 64), cv::Vec3b(200, 200, 200));

  Pair mixed = pairOf({64, 48}, CV_8UC1, CV_8UC3, {0, 0, 64, 48});
  mixed.viewMode = Vertical;
  composeView(mixed);
  EXPECT_EQ(mixed.display.type(), CV_8UC3);
  EXPECT_EQ(mixed.display.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 10, 10));
  EXPECT_EQ(mixed.display.at<cv::Vec3b>(48, 0), cv::Vec3b(200, 150, 100));
}

TEST(ComposeView, ScalesOtherDepthsIntoBytes) {
  Pair state = pairOf({8, 8}, CV_8UC3, CV_8UC3, {0, 0, 8, 8});
  state.frame1 = cv::Mat(8, 8, CV_16UC3, cv::Scalar(65535, 0, 32896));
  state.frame2 = cv::Mat(8, 8, CV_32FC1, cv::Scalar(0.5));
  state.viewMode = Horizontal;
  composeView(state);
  EXPECT_EQ(state.display.type(), CV_8UC3);
  EXPECT_EQ(state.display.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 128));
  EXPECT_EQ(state.display.at<cv::Vec3b>(0, 8), cv::Vec3b(128, 128, 128));
}

TEST(ComposeView, AViewOutsideOneToSixLeavesTheDisplayAlone) {
  for (int view : {0, 7, -1}) {
    Pair state = pairOf({64, 48}, CV_8UC3, CV_8UC3, {0, 0, 64, 48});
    state.viewMode = view;
    composeView(state);
    EXPECT_TRUE(state.display.empty()) << view;
  }
}

TEST(ComposeView, ReusesTheDisplayWhileSizeAndTypeStay) {
  Pair state = pairOf({64, 48}, CV_8UC3, CV_8UC3, {0, 0, 64, 48});
  composeView(state);
  const unsigned char* pixels = state.display.data;
  composeView(state);
  EXPECT_EQ(state.display.data, pixels);
}

// A screen that shows pictures at another size gets its display composed
// at that size: each slot holds its whole rectangle, scaled, both slots
// alike, and an odd pixel left over is black.
TEST(ComposeView, ComposesAtTheSizeTheScreenShows) {
  struct Case {
    int view;
    cv::Size shown;
    cv::Size slot;
  };
  for (const Case& c : {Case{Horizontal, {1633, 459}, {816, 459}},
                        Case{Vertical, {816, 919}, {816, 459}},
                        Case{First, {960, 540}, {960, 540}}}) {
    Pair state = pairOf({1920, 1080}, CV_8UC3, CV_8UC3, {0, 0, 1920, 1080});
    // The right half of each frame in another colour shows the scaling.
    state.frame1.colRange(960, 1920).setTo(cv::Scalar(1, 2, 3));
    state.frame2.colRange(960, 1920).setTo(cv::Scalar(4, 5, 6));
    state.viewMode = c.view;
    state.fit = [&c](cv::Size) { return c.shown; };
    composeView(state);
    ASSERT_EQ(state.display.size(), c.shown) << "view " << c.view;
    const auto at = [&state](int x, int y) {
      return state.display.at<cv::Vec3b>(y, x);
    };
    const int half = c.slot.width / 2;
    EXPECT_EQ(at(half - 2, 0), cv::Vec3b(10, 20, 30)) << c.view;
    EXPECT_EQ(at(half + 1, 0), cv::Vec3b(1, 2, 3)) << c.view;
    EXPECT_EQ(at(c.slot.width - 1, c.slot.height - 1), cv::Vec3b(1, 2, 3));
    if (c.view == First) continue;
    const cv::Point second = c.view == Horizontal ? cv::Point(c.slot.width, 0)
                                                  : cv::Point(0, c.slot.height);
    EXPECT_EQ(at(second.x + half - 2, second.y), cv::Vec3b(200, 150, 100));
    EXPECT_EQ(at(second.x + half + 1, second.y), cv::Vec3b(4, 5, 6));
    EXPECT_EQ(at(c.shown.width - 1, c.shown.height - 1), cv::Vec3b(0, 0, 0))
        << "the odd pixel is black";
  }
}

// Each pixel tells where it lies in its own frame: its column in the
// first channel, its row in the second.
cv::Mat ramp(cv::Size size) {
  cv::Mat frame(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x)
      frame.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<unsigned char>(x),
                                            static_cast<unsigned char>(y), 90);
  }
  return frame;
}

// Where a pixel of a slot comes from in the smaller frame's own pixels: the
// slot mapped onto the rectangle of the common size, then onto the frame
// as the fit brings it to the common size.
cv::Point2d fromFrame(int fit, const cv::Rect& rect, cv::Size slot,
                      cv::Size frame, cv::Size common, int x, int y) {
  const double atX = rect.x + (x + 0.5) * rect.width / slot.width;
  const double atY = rect.y + (y + 0.5) * rect.height / slot.height;
  if (fit == Crop) {
    // The frame stands at whole pixels of the canvas.
    const int left = (common.width - frame.width) / 2;
    const int top = (common.height - frame.height) / 2;
    return {atX - left - 0.5, atY - top - 0.5};
  }
  return {atX * frame.width / common.width - 0.5,
          atY * frame.height / common.height - 0.5};
}

// The smaller frame of a pair is taken from its own pixels straight into
// its slot, in both fits, whole and zoomed, shrunk and enlarged, with the
// geometry of bringing it to the common size first: every pixel of its
// slot tells the place in the frame that geometry gives it, and Crop's
// margin is black.
TEST(ComposeView, EachFrameFromItsOwnPixelsInTheGeometryOfTheCommonSize) {
  const cv::Size common(240, 160);
  const cv::Size small(150, 90);
  const cv::Mat first = ramp(common);
  const cv::Mat second = ramp(small);
  for (const int fit : {Scale, Crop}) {
    for (const cv::Rect rect :
         {cv::Rect({0, 0}, common), cv::Rect(37, 21, 120, 80),
          cv::Rect(101, 70, 48, 32)}) {
      for (const double shown : {0.425, 1.0, 1.7, 3.0}) {
        const FitPicture fitted = [shown](cv::Size full) {
          return cv::Size(static_cast<int>(full.width * shown),
                          static_cast<int>(full.height * shown));
        };
        Pair state = pairOf({1, 1}, CV_8UC3, CV_8UC3, rect);
        composePictures(compositionFor(Horizontal, rect, first.size(),
                                       second.size(), fitted, fit),
                        first, second, state);
        const cv::Size slot = state.slot2.size();
        // Shrunk by two or more, the frame is halved first: each halving
        // reaches further and rounds half a level up.
        const double onFrame = fit == Crop ? rect.width
                                           : static_cast<double>(rect.width) *
                                                 small.width / common.width;
        const bool halved = onFrame >= 2.0 * slot.width;
        const double reach = halved ? 2.0 * onFrame / slot.width : 2.0;
        const double levels = halved ? 1.5 : 1.0;
        for (int y = 0; y < slot.height; ++y) {
          for (int x = 0; x < slot.width; ++x) {
            const cv::Point2d at =
                fromFrame(fit, rect, slot, small, common, x, y);
            const cv::Vec3b got = state.slot2.at<cv::Vec3b>(y, x);
            if (at.x >= reach && at.y >= reach &&
                at.x <= small.width - 1 - reach &&
                at.y <= small.height - 1 - reach) {
              ASSERT_NEAR(got[0], at.x, levels)
                  << "fit " << fit << ", " << rect << ", x" << shown;
              ASSERT_NEAR(got[1], at.y, levels)
                  << "fit " << fit << ", " << rect << ", x" << shown;
            } else if (fit == Crop && (at.x < -reach || at.y < -reach ||
                                       at.x > small.width - 1 + reach ||
                                       at.y > small.height - 1 + reach)) {
              ASSERT_EQ(got, cv::Vec3b(0, 0, 0))
                  << rect << ", x" << shown << " at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(WholeSize, TheUnzoomedPictureOfEachView) {
  const cv::Size common(320, 240);
  EXPECT_EQ(wholeSize(First, common), common);
  EXPECT_EQ(wholeSize(Second, common), common);
  EXPECT_EQ(wholeSize(Horizontal, common), cv::Size(640, 240));
  EXPECT_EQ(wholeSize(Vertical, common), cv::Size(320, 480));
  EXPECT_TRUE(wholeSize(7, common).empty());
}

}  // namespace
}  // namespace drs
