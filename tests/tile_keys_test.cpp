// k and j through the loop, in process: the map over the picture on
// screen, and the jump to the worst tile's zoom and place.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "player/loop.h"
#include "player/tiles.h"
#include "present/zoom.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using testing::kEsc;
using testing::Script;

struct JumpCase {
  const char* name;
  const char* size;        // of both clips, as ffmpeg writes it
  const char* secondSize;  // the second scaled to it after the box
  int boxX;                // the box over the second, 40 pixels a side
  int boxY;
  cv::Rect tile;  // the tile it lies in, in the first's pixels
  double zoom;    // three tiles across the shorter side
};

// Named in gtest's lines by its name alone.
void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

class TileJump : public ::testing::TestWithParam<JumpCase> {};

// Paused, the map on, the worst tile in the middle of the view at the zoom
// that puts three tiles across the view's shorter side.
TEST_P(TileJump, ZoomsToTheWorstTileAndPauses) {
  const JumpCase& c = GetParam();
  const fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mkv");
  ASSERT_TRUE(fixtures::runFfmpeg(std::string("-f lavfi -i testsrc2=size=") +
                                  c.size + ":rate=25 -frames:v 4 -c:v ffv1 " +
                                  first));
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + first + " -vf drawbox=x=" + std::to_string(c.boxX) +
      ":y=" + std::to_string(c.boxY) + ":w=40:h=40:color=white:t=fill,scale=" +
      c.secondSize + " -c:v ffv1 " + second));
  Script script;
  PlayerState state;
  ASSERT_TRUE(testing::openPlayer(state, script, first, second));
  script.keys = {'j', kEsc};
  runPlayer(state);

  EXPECT_FALSE(state.intent.playing);
  EXPECT_TRUE(state.intent.tiles);
  EXPECT_NEAR(state.intent.zoom, c.zoom, 1e-9);
  // The tile at the common size, where the first is scaled up to it.
  const cv::Size frame = state.videos[0].frame.size();
  const cv::Size common(state.picture.commonWidth, state.picture.commonHeight);
  const double across = static_cast<double>(common.width) / frame.width;
  const double down = static_cast<double>(common.height) / frame.height;
  const cv::Rect2d tile(c.tile.x * across, c.tile.y * down,
                        c.tile.width * across, c.tile.height * down);
  // Held inside the picture where the tile is near an edge.
  auto centerX = static_cast<float>((tile.x + tile.width / 2) / common.width);
  auto centerY = static_cast<float>((tile.y + tile.height / 2) / common.height);
  const cv::Rect expected = computeViewRect(common, c.zoom, centerX, centerY);
  EXPECT_EQ(state.picture.viewRect, expected);
  EXPECT_EQ(cv::Rect2d(state.picture.viewRect) & tile, tile);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TileJump,
    ::testing::Values(
        // 360 / (3 x 64): the tile of column 7, row 2.
        JumpCase{"same_size",
                 "640x360",
                 "640x360",
                 460,
                 140,
                 {448, 128, 64, 64},
                 1.875},
        // Small: the zoom at its least, the view the whole picture.
        JumpCase{"small", "320x160", "320x160", 10, 70, {0, 64, 64, 64}, 1.0},
        // The second smaller, scaled to the first's size to be measured.
        // The second larger: the first scaled up to the common size.
        JumpCase{"larger_second",
                 "480x360",
                 "640x480",
                 80,
                 270,
                 {64, 256, 64, 64},
                 1.875},
        JumpCase{"smaller_second",
                 "640x480",
                 "480x360",
                 80,
                 270,
                 {64, 256, 64, 64},
                 2.5}),
    [](const auto& info) { return std::string(info.param.name); });

// k shows the map over both videos side by side, the worst tile tinted
// red at the same place in both; k again takes it away.
TEST(TileMap, TintsTheWorstTileInBothSlotsAndGoesAgain) {
  const fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mkv");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i color=c=0x404040:size=256x128:rate=25 -frames:v 4 -c:v "
      "ffv1 " +
      first));
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + first +
      " -vf drawbox=x=140:y=70:w=40:h=40:color=white:t=fill -c:v ffv1 " +
      second));
  Script script;
  PlayerState state;
  ASSERT_TRUE(testing::openPlayer(state, script, first, second));
  script.keys = {' ', 'k', 'k', kEsc};
  runPlayer(state);
  ASSERT_GE(script.shown.size(), 3U);
  const cv::Mat& mapped = script.shown[script.shown.size() - 2];
  const cv::Mat& plain = script.shown.back();
  ASSERT_EQ(mapped.size(), cv::Size(512, 128));
  // Inside the box, tile (2, 1) of each slot: white tinted towards red.
  for (const int slotX : {0, 256}) {
    const cv::Vec3b tinted = mapped.at<cv::Vec3b>(90, slotX + 160);
    const cv::Vec3b clear = mapped.at<cv::Vec3b>(100, slotX + 30);
    EXPECT_GT(tinted[2], tinted[1] + 60) << slotX;
    EXPECT_GT(tinted[2], tinted[0] + 60) << slotX;
    // A tile the same in both is left as it was.
    EXPECT_EQ(clear, plain.at<cv::Vec3b>(100, slotX + 30)) << slotX;
  }
  EXPECT_EQ(plain.at<cv::Vec3b>(90, 160), cv::Vec3b(64, 64, 64));
}

}  // namespace
}  // namespace drs
