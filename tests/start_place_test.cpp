// Where --start= places the pair: by frame, by the first video's own
// times (at a variable rate too, as ffprobe times its frames), and past
// the first video's end a message that names its length.

#include "app/start_place.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "player/loop.h"
#include "tests/decoded.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using fixtures::kFirstReel;
using fixtures::kSecondReel;

constexpr int kFrames = 30;
constexpr double kRate = 25.0;
const cv::Size kSize(64, 48);

class StartPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        fixtures::writeClip(first, {kSize, kFrames, kRate, kFirstReel}));
    ASSERT_TRUE(
        fixtures::writeClip(second, {kSize, kFrames, kRate, kSecondReel}));
  }
  // Opens the pair as start-up does and places the start; the message
  // goes to `said`.
  bool place(const std::string& path1, const drs::StartPlace& where) {
    if (!testing::openPlayer(state, script, path1, second)) return false;
    return placeStart(state, where, said);
  }

  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
  testing::Script script;
  PlayerState state;
  std::ostringstream said;
};

TEST_F(StartPlace, AFrameInsideStartsPausedThere) {
  ASSERT_TRUE(place(first, {kFrames - 1, std::nullopt}));
  EXPECT_EQ(state.intent.want, (std::array<FrameIndex, 2>{29, 29}));
  EXPECT_FALSE(state.intent.playing);
  EXPECT_EQ(said.str(), "");
}

TEST_F(StartPlace, PastTheEndIsRefusedWithTheLength) {
  struct Case {
    drs::StartPlace where;
    const char* message = nullptr;
  };
  for (const Case& c :
       {Case{{kFrames, std::nullopt},
             "invalid start: the first video has 30 frames (0 to 29).\n"},
        Case{{99999, std::nullopt},
             "invalid start: the first video has 30 frames (0 to 29).\n"},
        Case{{0, 99999.0},
             "invalid start: the first video has 30 frames (0 to 29), the "
             "last at 1.160s.\n"}}) {
    script = {};
    said.str("");
    PlayerState fresh;
    ASSERT_TRUE(testing::openPlayer(fresh, script, first, second));
    EXPECT_FALSE(placeStart(fresh, c.where, said)) << c.message;
    EXPECT_EQ(said.str(), c.message);
  }
}

// Frames 0 to 99 at 25 a second, the rest at 12.5: 6 s in is the frame
// ffprobe times at 6 s, not frame 150 as the rate would have it, though
// two frames share a time here and there.
TEST_F(StartPlace, ASecondsStartGoesByTheFilesOwnTimes) {
  const std::string uneven = dir.file("uneven.mkv");
  ASSERT_TRUE(fixtures::writeSlowingClip(uneven, dir.file("even.avi")));
  const std::vector<double> seconds = fixtures::ffprobeFrameSeconds(uneven);
  ASSERT_EQ(seconds.size(), 200U);
  FrameIndex atSix = 0;
  while (seconds[static_cast<std::size_t>(atSix)] < 6.0) ++atSix;
  ASSERT_EQ(seconds[static_cast<std::size_t>(atSix)], 6.0);
  ASSERT_TRUE(place(uneven, {0, 6.0}));
  EXPECT_EQ(state.intent.want[0], atSix);
  const std::optional<StoredFrame> shown = state.videos[0].reel.take(atSix);
  ASSERT_TRUE(shown);
  EXPECT_EQ(
      fixtures::shownIndex(testing::pictureOf(shown->picture), kFirstReel),
      atSix);
}

}  // namespace
}  // namespace drs
