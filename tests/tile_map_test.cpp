#include "present/tile_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "frame/frame.h"

namespace drs {
namespace {

// A tile's place once turned, against the vision library's own turn of a
// frame with the tile marked in it.
TEST(UprightArea, LandsWhereTheTurnedFrameShowsTheTile) {
  const cv::Size decoded(200, 120);
  const cv::Rect tile(128, 64, 64, 56);
  for (const int turn : {kNoTurn, static_cast<int>(cv::ROTATE_90_CLOCKWISE),
                         static_cast<int>(cv::ROTATE_180),
                         static_cast<int>(cv::ROTATE_90_COUNTERCLOCKWISE)}) {
    cv::Mat frame(decoded, CV_8U, cv::Scalar(0));
    frame(tile).setTo(255);
    cv::Mat upright = frame;
    if (turn != kNoTurn) cv::rotate(frame, upright, turn);
    EXPECT_EQ(uprightArea(tile, decoded, turn), cv::boundingRect(upright))
        << turn;
  }
}

// The worst tile red, the best green, whatever their figures; tiles the
// same in both do not stretch the scale.
TEST(TileScale, RunsFromTheWorstTileInRedToTheBestInGreen) {
  const std::vector<TileShade> tiles{{{0, 0, 64, 64}, 31.4},
                                     {{64, 0, 64, 64}, 44.0},
                                     {{128, 0, 64, 64}, INFINITY},
                                     {{192, 0, 64, 64}, 37.7}};
  const TileScale scale = tileScaleOf(tiles);
  ASSERT_TRUE(scale.any);
  EXPECT_DOUBLE_EQ(scale.low, 31.4);
  EXPECT_DOUBLE_EQ(scale.high, 44.0);
  EXPECT_EQ(tileColour(31.4, scale), cv::Scalar(0, 0, 255));
  // Half way: yellow, to within the rounding of the figures.
  EXPECT_LT(cv::norm(tileColour(37.7, scale) - cv::Scalar(0, 255, 255)), 0.5);
  EXPECT_EQ(tileColour(44.0, scale), cv::Scalar(0, 255, 0));
  // One tile alone that differs is the worst: red.
  const TileScale one = tileScaleOf({{{0, 0, 64, 64}, 20.5}});
  EXPECT_EQ(tileColour(20.5, one), cv::Scalar(0, 0, 255));
  EXPECT_FALSE(tileScaleOf({{{0, 0, 64, 64}, INFINITY}}).any);
}

// Zoomed, a tile is drawn where the view puts it: a tile of the first
// frame at twice the zoom covers twice the pixels, shifted by the view.
TEST(DrawTileMap, FollowsTheZoomWindow) {
  Composition how;
  how.viewMode = First;
  how.common = {256, 128};
  how.viewRect = {64, 32, 128, 64};  // zoom 2 about the middle
  how.shown = {256, 128};
  how.slot = how.shown;
  cv::Mat picture(how.shown, CV_8UC3, cv::Scalar::all(0));
  drawTileMap(how, how.common, {{{128, 64, 64, 64}, 20.0}}, std::nullopt,
              picture);
  cv::Mat tinted;
  cv::inRange(picture, cv::Scalar(0, 0, 1), cv::Scalar(0, 0, 255), tinted);
  // The legend stands at the top left; the tile from (128, 64) on.
  tinted.rowRange(0, 40).setTo(0);
  EXPECT_EQ(cv::boundingRect(tinted), cv::Rect(128, 64, 128, 64));
}

}  // namespace
}  // namespace drs
