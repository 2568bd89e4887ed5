/*
 * Checks how a zoom factor and a centre, given as a fraction of the picture, become the pixel
 * rectangle to show. Each test fills a Picture, has placeViewRect run computeViewRect on it, then
 * reads back the rectangle and, in some tests, the centre. The call may rewrite that centre, so a
 * second pass starts from what the first one left.
 */
#include "present/zoom.h"

#include <gtest/gtest.h>

#include <random>

namespace drs {
namespace {

// Equal to 1.1F widened to double. A width of 1920 divided by it is about 1745.45, which is cut to
// 1745.
constexpr double kOnePress = 1.100000023841858;

// The zoom settings and the rectangle, as the player keeps them.
struct Picture {
  int commonWidth = 0, commonHeight = 0;
  double zoom = 1.0;
  float centerX = 0.5F, centerY = 0.5F;
  cv::Rect viewRect;
};

// The centre fields are in-out: when the rectangle is held at an edge, the centre in state moves
// with it.
void placeViewRect(Picture& state) {
  state.viewRect = computeViewRect({state.commonWidth, state.commonHeight},
                                   state.zoom, state.centerX, state.centerY);
}

Picture pictureOf(int width, int height, double zoom, float centerX,
                  float centerY) {
  Picture state;
  state.commonWidth = width;
  state.commonHeight = height;
  state.zoom = zoom;
  state.centerX = centerX;
  state.centerY = centerY;
  return state;
}

TEST(ComputeViewRect, GivesTheRectangleAndRewritesHeldCentres) {
  struct Case {
    double zoom;
    float centerX, centerY;
    cv::Rect rect;
    float newX, newY;
  };
  // At zoom 1.0 and 1.001 the whole picture is expected and even a centre of -3 stays as it was.
  // At zoom 10 the width is 192, so centre 0 would start at -96; x is held at 0 and the centre
  // becomes 96 / 1920.
  for (const Case& c : {
           Case{1.0, 0.5F, 0.5F, {0, 0, 1920, 1080}, 0.5F, 0.5F},
           Case{1.001, 0.0F, 0.0F, {0, 0, 1920, 1080}, 0.0F, 0.0F},
           Case{1.0, -3.0F, 0.5F, {0, 0, 1920, 1080}, -3.0F, 0.5F},
           Case{kOnePress, 0.5F, 0.5F, {87, 49, 1745, 981}, 0.5F, 0.5F},
           Case{kOnePress * kOnePress,
                0.5F,
                0.5F,
                {167, 94, 1586, 892},
                0.5F,
                0.5F},
           Case{10.0, 0.5F, 0.5F, {864, 486, 192, 108}, 0.5F, 0.5F},
           Case{10.0, 0.0F, 0.5F, {0, 486, 192, 108}, 96.0F / 1920.0F, 0.5F},
           Case{kOnePress,
                0.0F,
                1.0F,
                {0, 99, 1745, 981},
                872.5F / 1920.0F,
                (1080.0F - 490.5F) / 1080.0F},
           Case{kOnePress,
                -3.0F,
                0.5F,
                {0, 49, 1745, 981},
                872.5F / 1920.0F,
                0.5F},
           Case{10.0,
                1.0F,
                0.0F,
                {1728, 0, 192, 108},
                (1920.0F - 96.0F) / 1920.0F,
                54.0F / 1080.0F},
       }) {
    Picture state = pictureOf(1920, 1080, c.zoom, c.centerX, c.centerY);
    placeViewRect(state);
    EXPECT_EQ(state.viewRect, c.rect)
        << c.zoom << " " << c.centerX << " " << c.centerY;
    EXPECT_FLOAT_EQ(state.centerX, c.newX);
    EXPECT_FLOAT_EQ(state.centerY, c.newY);
  }
}

TEST(ComputeViewRect, TruncatesTowardZeroWithoutMovingTheCentre) {
  // x = trunc(872 - 872.5) = 0: a start between -1 and 0 is not held.
  Picture state = pictureOf(1920, 1080, kOnePress, 872.0F / 1920.0F, 0.5F);
  placeViewRect(state);
  EXPECT_EQ(state.viewRect.x, 0);
  EXPECT_FLOAT_EQ(state.centerX, 872.0F / 1920.0F);
}

TEST(ComputeViewRect, PicturesNarrowerThanTheZoomStillShowAPixel) {
  // 7 / 10 and 5 / 10 both cut to 0, so each side is raised to one pixel; x = trunc(3.5 - 0.5) =
  // 3.
  Picture state = pictureOf(7, 5, 10.0, 0.5F, 0.5F);
  placeViewRect(state);
  EXPECT_EQ(state.viewRect, cv::Rect(3, 2, 1, 1));
  state = pictureOf(1, 1, 10.0, 0.0F, 1.0F);
  placeViewRect(state);
  EXPECT_EQ(state.viewRect, cv::Rect(0, 0, 1, 1));
}

TEST(ComputeViewRect, TheRectangleNeverLeavesThePicture) {
  std::mt19937 random(20261220);
  std::uniform_real_distribution<double> zoom(1.0, 10.0);
  // Reaches past 0 and 1 on both sides, so that holding at either edge is exercised.
  std::uniform_real_distribution<float> centre(-5.0F, 6.0F);
  std::uniform_int_distribution<int> side(1, 4096);
  for (int trial = 0; trial < 20000; ++trial) {
    const int width = side(random);
    const int height = side(random);
    Picture state =
        pictureOf(width, height, zoom(random), centre(random), centre(random));
    placeViewRect(state);
    const cv::Rect& r = state.viewRect;
    ASSERT_GE(r.x, 0);
    ASSERT_GE(r.y, 0);
    ASSERT_GE(r.width, 1);
    ASSERT_GE(r.height, 1);
    ASSERT_LE(r.x + r.width, width);
    ASSERT_LE(r.y + r.height, height);
    // A second pass over the held centre keeps the same rectangle.
    const cv::Rect first = r;
    // This overwrites what r refers to, which is why first has to be a copy.
    placeViewRect(state);
    ASSERT_EQ(state.viewRect, first);
  }
}

}  // namespace
}  // namespace drs
