#include "measure/tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <string>

#include "measure/metrics.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr double kMostDbOff = 0.01;
// A frame whose edges leave partial tiles: 3 whole tiles and 32 samples
// across, 2 whole and 22 down.
constexpr int kWidth = 224;
constexpr int kHeight = 150;
// The box drawn over the second, inside the tile of column 1, row 1.
constexpr int kBoxX = 70;
constexpr int kBoxY = 72;
constexpr int kBoxSide = 40;
constexpr std::size_t kBoxTile = 4 + 1;  // row 1 of 4 tiles, column 1

// The psnr_y of the filter's stats file's first line.
double statsPsnrY(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    if (word.rfind("psnr_y:", 0) != 0) continue;
    const std::string value = word.substr(7);
    return value == "inf" ? INFINITY : std::strtod(value.c_str(), nullptr);
  }
  return NAN;
}

struct TileCase {
  const char* name;
  const char* pixelFormat;
  const char* secondSize;  // scaled to the first's before measuring
};

// Named in gtest's lines by its name alone.
void PrintTo(const TileCase& c, std::ostream* out) { *out << c.name; }

class Tiles : public ::testing::TestWithParam<TileCase> {};

// Every tile's PSNR-Y against FFmpeg's psnr filter on the same tile
// cropped from both, the second scaled first as its scale filter does;
// the tile under the box is the worst.
TEST_P(Tiles, AgreeWithFfmpegsFilterTileByTile) {
  const TileCase& c = GetParam();
  const fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mkv");
  const std::string size =
      std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_TRUE(fixtures::runFfmpeg("-f lavfi -i testsrc2=size=" + size +
                                  ":rate=25 -frames:v 1 -pix_fmt " +
                                  c.pixelFormat + " -c:v ffv1 " + first));
  // A light encode leaves every tile a little off; the box, far more.
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + first + " -vf drawbox=x=" + std::to_string(kBoxX) +
      ":y=" + std::to_string(kBoxY) + ":w=" + std::to_string(kBoxSide) + ":h=" +
      std::to_string(kBoxSide) + ":color=white:t=fill,scale=" + c.secondSize +
      ",format=" + c.pixelFormat + " -c:v libx264 -crf 20 " + second));
  Frame a;
  Frame b;
  const auto readerA = testing::readFirstFrame(first, a);
  const auto readerB = testing::readFirstFrame(second, b);
  ASSERT_TRUE(readerA && readerB);
  TileMeter meter;
  const std::optional<TileMap> map = meter.measure(*a.decoded(), *b.decoded());
  ASSERT_TRUE(map);
  ASSERT_EQ(map->tiles.size(), 12U);
  const std::string inputs = "-i " + first + " -i " + second;
  // The second as the metrics take it, then the tile of each.
  const std::string scaled = "[1:v]scale=" + std::to_string(kWidth) + ":" +
                             std::to_string(kHeight) +
                             ":flags=bicubic,format=" + c.pixelFormat + ",";
  for (const TileFigure& tile : map->tiles) {
    const cv::Rect& r = tile.area;
    const std::string crop = "crop=" + std::to_string(r.width) + ":" +
                             std::to_string(r.height) + ":" +
                             std::to_string(r.x) + ":" + std::to_string(r.y);
    const std::string log = dir.file("psnr.log");
    std::string filters = scaled;
    filters += crop;
    filters += "[b];[0:v]";
    filters += crop;
    filters += "[a];[a][b]psnr=stats_file=";
    filters += log;
    std::string command = inputs;
    command += " -lavfi \"";
    command += filters;
    command += "\" -f null -";
    ASSERT_TRUE(fixtures::runFfmpeg(command));
    const double theirs = statsPsnrY(log);
    SCOPED_TRACE(crop);
    ASSERT_FALSE(std::isnan(theirs));
    if (std::isinf(theirs)) {
      EXPECT_TRUE(std::isinf(tile.psnrY));
    } else {
      EXPECT_NEAR(tile.psnrY, theirs, kMostDbOff);
    }
  }
  EXPECT_EQ(worstTile(*map), kBoxTile);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Tiles,
    ::testing::Values(TileCase{"yuv420p", "yuv420p", "224x150"},
                      TileCase{"yuv420p10", "yuv420p10le", "224x150"},
                      TileCase{"smaller_second", "yuv420p", "160x108"}),
    [](const auto& info) { return std::string(info.param.name); });

// The grid covers every sample once: whole tiles from the top left, the
// last column and row as wide and high as what is left; their errors add
// up to the whole frame's, so the map and the pair's PSNR-Y agree.
TEST(TileGrid, CoversTheFrameOnceWithPartialTilesAtTheEdges) {
  const fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mkv");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=224x150:rate=25 -frames:v 1 -pix_fmt "
      "yuv420p -c:v ffv1 " +
      first));
  ASSERT_TRUE(
      fixtures::runFfmpeg("-i " + first + " -c:v libx264 -crf 30 " + second));
  Frame a;
  Frame b;
  const auto readerA = testing::readFirstFrame(first, a);
  const auto readerB = testing::readFirstFrame(second, b);
  ASSERT_TRUE(readerA && readerB);
  TileMeter tiles;
  const std::optional<TileMap> map = tiles.measure(*a.decoded(), *b.decoded());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->across, 4);
  EXPECT_EQ(map->down, 3);
  cv::Mat covered(kHeight, kWidth, CV_8U, cv::Scalar(0));
  double error = 0.0;
  for (const TileFigure& tile : map->tiles) {
    covered(tile.area) += 1;
    error += tile.mse * tile.area.area();
  }
  EXPECT_EQ(cv::countNonZero(covered != 1), 0);
  EXPECT_EQ(map->tiles[3].area, cv::Rect(192, 0, 32, 64));
  EXPECT_EQ(map->tiles[11].area, cv::Rect(192, 128, 32, 22));
  PairMeter pair;
  const std::optional<PairMetrics> whole =
      pair.measure(*a.decoded(), *b.decoded());
  ASSERT_TRUE(whole);
  EXPECT_NEAR(error / (kWidth * kHeight), whole->mse[0], 1e-9);
}

TEST(TileGrid, IdenticalFramesHaveNoWorstTile) {
  const fixtures::TempDir dir;
  const std::string clip = dir.file("clip.mkv");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=96x80:rate=25 -frames:v 1 -pix_fmt yuv420p "
      "-c:v ffv1 " +
      clip));
  Frame a;
  Frame b;
  const auto readerA = testing::readFirstFrame(clip, a);
  const auto readerB = testing::readFirstFrame(clip, b);
  ASSERT_TRUE(readerA && readerB);
  TileMeter tiles;
  const std::optional<TileMap> map = tiles.measure(*a.decoded(), *b.decoded());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->tiles.size(), 4U);
  for (const TileFigure& tile : map->tiles) EXPECT_TRUE(std::isinf(tile.psnrY));
  EXPECT_FALSE(worstTile(*map));
}

}  // namespace
}  // namespace drs
