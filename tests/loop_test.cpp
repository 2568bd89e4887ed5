#include "player/loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "player/keys.h"
#include "player/picture.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using fixtures::ClipSpec;
using fixtures::kFirstReel;
using fixtures::kSecondReel;
using testing::kEsc;
using testing::kNoKey;
using testing::kSpace;
using testing::Script;
using testing::ShownPair;

constexpr int kLongFrames = 10;
constexpr int kShortFrames = 6;

// A long first clip and a shorter, smaller second one at another rate.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::writeClip(
        first, {{160, 120}, kLongFrames, 25.0, kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        second, {{96, 72}, kShortFrames, 30.0, kSecondReel}));
  }
  void play(const std::string& path1, const std::string& path2) {
    testing::openPlayer(state, script, path1, path2);
    runPlayer(state);
  }

  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
  Script script;
  PlayerState state;
};

TEST_F(LoopTest, PlaysBothInStepPausesAtTheShorterEndAndResumesFromTheStart) {
  script.keys.assign(kShortFrames, kNoKey);  // the pairs 0..5
  script.keys.push_back(kNoKey);             // the pass that finds the end
  script.keys.push_back(kSpace);             // paused on 5, 5: resume
  script.keys.push_back(kNoKey);
  play(first, second);

  std::vector<ShownPair> expected;
  expected.reserve(kShortFrames + 4);
  for (int index = 0; index < kShortFrames; ++index)
    expected.push_back({index, index});
  // The first video has read frame 6 when the second ends; the pair on
  // screen must still be 5, 5.
  expected.push_back({5, 5});
  expected.push_back({5, 5});  // the Space pass recomposes the paused pair
  expected.push_back({0, 0});
  expected.push_back({1, 1});
  EXPECT_EQ(testing::shownPairs(script), expected);
  ASSERT_EQ(script.waits.size(), expected.size());
  EXPECT_EQ(script.waits[kShortFrames], 0) << "a paused wait has no limit";
  EXPECT_GT(script.waits[0], 0);
}

TEST_F(LoopTest, PlaysInTheViewGivenAndComposesAtTheCommonSize) {
  testing::openPlayer(state, script, first, second);
  state.viewMode = Vertical;
  runPlayer(state);
  ASSERT_EQ(script.shown.size(), 1U);
  EXPECT_EQ(script.shown[0].size(), cv::Size(160, 240));
  EXPECT_EQ(testing::shownPair(script.shown[0]), (ShownPair{0, 0}));
}

TEST_F(LoopTest, EscEndsTheLoopWithoutAStatusLine) {
  script.keys = {kNoKey, kEsc};
  play(first, second);
  EXPECT_EQ(script.shown.size(), 2U);
  // One status line for the first pass, none after Esc.
  EXPECT_EQ(script.console.str().find('\r'), 0U);
  EXPECT_EQ(script.console.str().rfind('\r'), 0U);
  EXPECT_EQ(script.console.str().rfind("\rpercent: 10.00%  fps: ", 0), 0U)
      << script.console.str();
}

TEST_F(LoopTest, ReportsAndEndsWhenNoPairCanBeRead) {
  ::testing::internal::CaptureStderr();
  play(dir.file("missing.avi"), second);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(script.shown.empty());
  EXPECT_NE(report.find("failed to read frames. \n: "), std::string::npos)
      << report;
  EXPECT_FALSE(state.playing) << "the failed read pauses before the report";
}

// A window that shows every picture at three quarters of its size, odd
// sizes rounded up: the next pair is then composed while it is shown.
cv::Size threeQuarters(const std::string& /*title*/, cv::Size picture) {
  return {(picture.width * 3 + 3) / 4, (picture.height * 3 + 3) / 4};
}

// Frames of two sizes, so that each is aligned; keys that change the fit,
// the view, the zoom and the pan while playing must still give, picture
// for picture, what reading, aligning and composing each pair in turn
// gives.
TEST(Loop, ShowsExactlyWhatReadingInTurnShows) {
  constexpr int kFitKey = 'f';
  const std::deque<int> settingKeys = {
      kNoKey, kNoKey, kFitKey, kNoKey, kFitKey, kFitKey, '4',   'e',
      'd',    kNoKey, '1',     'q',    '2',     kFitKey, 'e',   's',
      kNoKey, '3',    kNoKey,  'w',    kFitKey, 'q',     kNoKey};
  const int passes = static_cast<int>(settingKeys.size()) + 1;
  fixtures::TempDir dir;
  const std::string first = dir.file("first.avi");
  const std::string second = dir.file("second.avi");
  ASSERT_TRUE(
      fixtures::writeClip(first, {{160, 120}, passes + 2, 25.0, kFirstReel}));
  ASSERT_TRUE(
      fixtures::writeClip(second, {{96, 72}, passes + 2, 25.0, kSecondReel}));
  for (const bool window : {false, true}) {
    Script script;
    script.keys = settingKeys;
    script.keys.push_back(kEsc);
    PlayerState state;
    testing::openPlayer(state, script, first, second);
    if (window) state.screen.fitPicture = threeQuarters;
    runPlayer(state);
    ASSERT_EQ(script.shown.size(), static_cast<std::size_t>(passes));

    Script unused;
    PlayerState inTurn;
    testing::openPlayer(inTurn, unused, first, second);
    if (window) inTurn.screen.fitPicture = threeQuarters;
    for (int pass = 0; pass < passes; ++pass) {
      ASSERT_TRUE(showPair(inTurn, pass, pass));
      alignPair(inTurn);
      placeViewRect(inTurn);
      composeView(inTurn);
      const cv::Mat& shown = script.shown[pass];
      ASSERT_EQ(shown.size(), inTurn.display.size()) << window << pass;
      EXPECT_EQ(cv::norm(shown, inTurn.display, cv::NORM_INF), 0.0)
          << (window ? "in a window" : "without a window") << ", pass " << pass;
      if (pass < static_cast<int>(settingKeys.size()))
        applyKey(inTurn, settingKeys[pass]);
    }
  }
}

}  // namespace
}  // namespace drs
