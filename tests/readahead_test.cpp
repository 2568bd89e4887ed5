#include "player/readahead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "player/keys.h"
#include "player/loop.h"
#include "present/align.h"
#include "present/layout.h"
#include "present/zoom.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using testing::kEsc;
using testing::kLeftArrow;
using testing::kNoKey;
using testing::kRightArrow;
using testing::kSpace;
using testing::ShownPair;

constexpr int kFrames = 200;
constexpr int kPlainPasses = 100;  // 0..99 on screen, 3.96 s and 1.98 s in

// Two clips of different rates whose frames carry their index, played
// through the loop, where the next pair is always being read ahead.
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::writeClip(
        first, {{160, 120}, kFrames, 25.0, fixtures::kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        second, {{160, 120}, kFrames, 50.0, fixtures::kSecondReel}));
    script.keys.assign(kPlainPasses - 1, kNoKey);
  }
  void play() {
    testing::openPlayer(state, script, first, second);
    runPlayer(state);
  }
  std::vector<ShownPair> shownAfterPlainPasses() const {
    const std::vector<ShownPair> all = testing::shownPairs(script);
    return {all.begin() + kPlainPasses - 1, all.end()};
  }

  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
  testing::Script script;
  PlayerState state;
};

TEST_F(ReadAheadTest, KeysThatMoveTheVideosLandFromThePairOnScreen) {
  script.keys.insert(script.keys.end(),
                     {kLeftArrow, kRightArrow, kSpace, kLeftArrow, kRightArrow,
                      kSpace, kSpace, kRightArrow, kEsc});
  play();
  const std::vector<ShownPair> expected = {
      {99, 99},    // Left while playing: 3 s back in each video
      {24, 0},     // Right while playing: 3 s on in each
      {99, 150},   // Space: paused
      {99, 150},   // Left: a step back
      {98, 149},   // Right: a step ahead
      {99, 150},   // Space: playing again
      {100, 151},  // Space: paused
      {100, 151},  // Right: the step ahead takes the pair read meanwhile
      {101, 152},  // Esc
  };
  EXPECT_EQ(shownAfterPlainPasses(), expected);
}

TEST_F(ReadAheadTest, TheStatusLineGivesThePositionOfThePairOnScreen) {
  play();
  std::string line;
  std::istringstream lines(script.console.str());
  std::vector<double> percents;
  while (std::getline(lines, line, '\r')) {
    double percent = 0.0;
    if (std::sscanf(line.c_str(), "percent: %lf%%", &percent) == 1)
      percents.push_back(percent);
  }
  ASSERT_EQ(percents.size(), static_cast<std::size_t>(kPlainPasses - 1));
  for (std::size_t pass = 0; pass < percents.size(); ++pass) {
    // Frame `pass` is shown, so the first video stands one past it.
    EXPECT_DOUBLE_EQ(percents[pass], 100.0 * (pass + 1) / kFrames) << pass;
  }
}

// The pair after the first video's last frame is read ahead while the
// player pauses there: the first fails, the second is read all the same.
// A step ahead must then leave both where they were, so that a step back
// shows the pair before, still in step.
TEST(ReadAhead, AStepAheadPastTheFirstEndLeavesTheSecondInStep) {
  constexpr int kFirstFrames = 5;
  fixtures::TempDir dir;
  const std::string first = dir.file("first.avi");
  const std::string second = dir.file("second.avi");
  ASSERT_TRUE(fixtures::writeClip(
      first, {{160, 120}, kFirstFrames, 25.0, fixtures::kFirstReel}));
  ASSERT_TRUE(fixtures::writeClip(
      second, {{160, 120}, 2 * kFirstFrames, 25.0, fixtures::kSecondReel}));
  testing::Script script;
  script.keys.assign(kFirstFrames - 1, kNoKey);
  script.keys.insert(script.keys.end(),
                     {kSpace, kRightArrow, kLeftArrow, kEsc});
  PlayerState state;
  testing::openPlayer(state, script, first, second);
  runPlayer(state);
  const std::vector<ShownPair> shown = testing::shownPairs(script);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kFirstFrames + 3));
  EXPECT_EQ(shown[kFirstFrames], (ShownPair{4, 4})) << "after Space";
  EXPECT_EQ(shown[kFirstFrames + 1], (ShownPair{4, 4})) << "no pair left";
  EXPECT_EQ(shown[kFirstFrames + 2], (ShownPair{3, 3})) << "a step back";
}

// A run that ends by an exception, say, leaves a read under way: the state
// must wait for it before the frames it writes into are gone (the
// sanitizers tell otherwise).
TEST(ReadAhead, AStateEndedWhileReadingWaitsForTheRead) {
  fixtures::TempDir dir;
  const std::string first = dir.file("first.avi");
  const std::string second = dir.file("second.avi");
  ASSERT_TRUE(
      fixtures::writeClip(first, {{160, 120}, 3, 25.0, fixtures::kFirstReel}));
  ASSERT_TRUE(
      fixtures::writeClip(second, {{96, 72}, 3, 25.0, fixtures::kSecondReel}));
  testing::Script script;
  {
    PlayerState state;
    testing::openPlayer(state, script, first, second);
    ASSERT_TRUE(readNextPair(state));
    takeReadPair(state);
    startReadAhead(state);
  }
  SUCCEED();
}

// A window that shows every picture at three quarters of its size, odd
// sizes rounded up: the next pair is then composed while it is read.
cv::Size threeQuarters(const std::string& /*title*/, cv::Size picture) {
  return {(picture.width * 3 + 3) / 4, (picture.height * 3 + 3) / 4};
}

struct InTurnCase {
  const char* name;
  bool window;
  std::deque<int> keys;
};

// Frames of two sizes, so that each is aligned while it is read ahead;
// keys that change the fit, the view, the zoom and the pan while playing
// must still give, picture for picture, what reading, aligning and
// composing each pair in turn gives.
TEST(ReadAhead, ShowsExactlyWhatReadingInTurnShows) {
  constexpr int kFitKey = 'f';
  const std::deque<int> settingKeys = {
      kNoKey, kNoKey, kFitKey, kNoKey, kFitKey, kFitKey, '4',   'e',
      'd',    kNoKey, '1',     'q',    '2',     kFitKey, 'e',   's',
      kNoKey, '3',    kNoKey,  'w',    kFitKey, 'q',     kNoKey};
  const std::vector<InTurnCase> cases = {
      {"without a window", false, settingKeys},
      {"in a window", true, settingKeys},
  };
  const int passes = static_cast<int>(settingKeys.size()) + 1;
  fixtures::TempDir dir;
  const std::string first = dir.file("first.avi");
  const std::string second = dir.file("second.avi");
  ASSERT_TRUE(fixtures::writeClip(
      first, {{160, 120}, passes + 2, 25.0, fixtures::kFirstReel}));
  ASSERT_TRUE(fixtures::writeClip(
      second, {{96, 72}, passes + 2, 25.0, fixtures::kSecondReel}));
  for (const InTurnCase& c : cases) {
    testing::Script script;
    script.keys = c.keys;
    script.keys.push_back(kEsc);
    PlayerState state;
    testing::openPlayer(state, script, first, second);
    if (c.window) state.screen.fitPicture = threeQuarters;
    runPlayer(state);
    ASSERT_EQ(script.shown.size(), static_cast<std::size_t>(passes)) << c.name;

    testing::Script unused;
    PlayerState inTurn;
    testing::openPlayer(inTurn, unused, first, second);
    if (c.window) inTurn.screen.fitPicture = threeQuarters;
    for (int pass = 0; pass < passes; ++pass) {
      ASSERT_TRUE(readPair(inTurn));
      takeReadPair(inTurn);
      alignFrames(inTurn);
      computeViewRect(inTurn);
      composeView(inTurn);
      const cv::Mat& shown = script.shown[pass];
      ASSERT_EQ(shown.size(), inTurn.display.size()) << c.name << pass;
      EXPECT_EQ(cv::norm(shown, inTurn.display, cv::NORM_INF), 0.0)
          << c.name << ", pass " << pass;
      if (pass < static_cast<int>(c.keys.size()))
        applyKey(inTurn, c.keys[pass]);
    }
  }
}

}  // namespace
}  // namespace drs
