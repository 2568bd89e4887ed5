#include "measure/pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "player/loop.h"
#include "player/measures.h"
#include "present/strip.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"
#include "tests/wait_until.h"

namespace drs {
namespace {

constexpr int kFrames = 12;
constexpr int kDamaged = 7;

// Waits for what it checks: the pass to have measured every pair.
void waitUntilMeasured(const MetricsPass& pass) {
  ASSERT_TRUE(testing::waitUntil([&] { return pass.finished(); }))
      << "the pass never finished";
}

// A source and an encode of it with frame 7 damaged.
class Pass : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v " +
        std::to_string(kFrames) + " -pix_fmt yuv420p -c:v ffv1 " + source));
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-i " + source +
        " -vf \"drawbox=x=0:y=0:w=64:h=48:color=gray:t=fill:enable='eq(n," +
        std::to_string(kDamaged) + ")'\" -c:v libx264 -crf 20 " + encode));
  }
  fixtures::TempDir dir;
  std::string source = dir.file("source.mkv");
  std::string encode = dir.file("encode.mp4");
};

// Every pair is measured in the background; the damaged one is the worst,
// and the worst hundredth (here that one pair) is found from either side.
TEST_F(Pass, MeasuresEveryPairAndFindsTheWorst) {
  MetricsPass pass;
  pass.start(source, encode, {});
  waitUntilMeasured(pass);
  ASSERT_EQ(pass.measured(), kFrames);
  EXPECT_EQ(pass.worst(), kDamaged);
  EXPECT_EQ(pass.worstBeside(0, 1), kDamaged);
  EXPECT_EQ(pass.worstBeside(10, 1), kDamaged) << "round to the start";
  EXPECT_EQ(pass.worstBeside(kDamaged, -1), kDamaged) << "the only one";
  EXPECT_LT(pass.at(kDamaged, kDamaged)->psnrY, pass.at(0, 0)->psnrY);
  EXPECT_FALSE(pass.at(kFrames, kFrames));
  EXPECT_FALSE(pass.at(0, 1)) << "a pair not measured";

  Pairing shifted;
  shifted.offset = 2;
  pass.start(source, encode, shifted);  // a new offset
  waitUntilMeasured(pass);
  EXPECT_EQ(pass.measured(), kFrames - 2);
  EXPECT_EQ(pass.worst(), kDamaged - 2);

  const std::vector<std::optional<float>> columns = pass.worstByColumn(4, 20);
  ASSERT_EQ(columns.size(), 4U);
  EXPECT_TRUE(columns[0] && columns[1]);
  EXPECT_FALSE(columns[3]) << "pairs 15 to 19 are not measured";
}

// Once the offset changes, the pass starts again at once and no pair
// ever shows a figure measured on other frames: of one clip against
// itself, every pair by number is the same picture (infinite PSNR), and
// every pair a frame apart is not.
TEST_F(Pass, AfterTheOffsetChangesNoPairShowsAnothersFigure) {
  MetricsPass pass;
  pass.start(source, source, {});
  waitUntilMeasured(pass);
  ASSERT_TRUE(pass.at(3, 3));
  EXPECT_TRUE(std::isinf(pass.at(3, 3)->psnrY));
  Pairing shifted;
  shifted.offset = 1;
  pass.start(source, source, shifted);
  EXPECT_TRUE(pass.pairsBy(shifted));
  EXPECT_FALSE(pass.pairsBy({}));
  int wrong = 0;
  const auto look = [&] {
    const bool finished = pass.finished();
    for (FrameIndex first = 0; first < kFrames; ++first) {
      const std::optional<PairFigures> shown = pass.at(first, first + 1);
      if (shown && std::isinf(shown->psnrY)) ++wrong;
      if (pass.at(first, first)) ++wrong;
    }
    return finished;
  };
  ASSERT_TRUE(testing::waitUntil(look)) << "the pass never finished";
  EXPECT_EQ(wrong, 0) << "figures of the pairs before the offset changed";
  ASSERT_EQ(pass.measured(), kFrames - 1);
  for (FrameIndex first = 0; first + 1 < kFrames; ++first) {
    ASSERT_TRUE(pass.at(first, first + 1)) << first;
    EXPECT_FALSE(std::isinf(pass.at(first, first + 1)->psnrY)) << first;
  }
}

// g goes to the worst pair, paused; a click on the strip to the pair
// under it.
TEST_F(Pass, GGoesToTheWorstAndAClickOnTheStripToItsPair) {
  testing::Script script;
  PlayerState state;
  MouseEvent click;
  click.kind = MouseEvent::Kind::Press;
  script.keys = {'m', 'g'};
  ASSERT_TRUE(testing::openPlayer(state, script, source, encode));
  keepMeasuring(state);
  waitUntilMeasured(state.metrics);
  runPlayer(state);
  EXPECT_EQ(state.videos[0].shown, kDamaged);
  EXPECT_FALSE(state.intent.playing);
  ASSERT_FALSE(script.shown.empty());
  EXPECT_EQ(script.shown.back().rows, 96 + kStripRows) << "the strip below";

  // The strip lies below the 256-pixel-wide picture of both.
  click.at = {200.0F, 96.0F + 10.0F};
  script.mice = {click};
  script.keys = {kMouseEvent};
  runPlayer(state);
  EXPECT_EQ(state.videos[0].shown, stripPair(200, kFrames, 256));
  EXPECT_EQ(state.videos[0].shown, 10);
}

TEST(Strip, ColumnsAndPairsMapBothWays) {
  struct Case {
    FrameIndex pairs;
    int width;
  };
  for (const Case& c : {Case{12, 256}, Case{1000, 320}, Case{320, 320},
                        Case{1, 100}, Case{100000, 1920}}) {
    for (int column = 0; column < c.width; column += 7) {
      const FrameIndex pair = stripPair(column, c.pairs, c.width);
      EXPECT_GE(pair, 0);
      EXPECT_LT(pair, c.pairs);
      if (c.pairs >= c.width) {
        EXPECT_EQ(stripColumn(pair, c.pairs, c.width), column)
            << c.pairs << " pairs, " << c.width << " wide";
      }
    }
    if (c.pairs >= c.width) {
      EXPECT_EQ(stripColumn(c.pairs - 1, c.pairs, c.width), c.width - 1);
    }
  }
  const StripScale scale = stripScale({40.0F, 41.0F, 42.0F, 30.0F, 41.5F});
  EXPECT_LT(scale.low, 30.0) << "the worst stands above the bottom";
  EXPECT_GT(scale.high, 41.0);
  EXPECT_LT(scale.high, 45.0) << "the rest near the top";
}

}  // namespace
}  // namespace drs
