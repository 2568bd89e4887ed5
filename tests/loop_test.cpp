#include "player/loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "player/band.h"
#include "player/keys.h"
#include "player/picture.h"
#include "present/help.h"
#include "present/labels.h"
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
  state.intent.viewMode = Vertical;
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
  EXPECT_FALSE(state.intent.playing)
      << "the failed read pauses before the report";
}

TEST_F(LoopTest, TheCloseButtonEndsTheLoopWithoutAStatusLine) {
  script.keys = {kWindowClosed};
  play(first, second);
  EXPECT_EQ(script.shown.size(), 1U);
  EXPECT_TRUE(script.console.str().empty());
}

// Keys pressed while a step's frames are on their way are all applied in
// order, and Esc among them ends the loop at once.
TEST_F(LoopTest, KeysWhileFramesAreAwaitedAllCountAndEscEndsAtOnce) {
  using testing::early;
  script.keys = {kSpace,
                 early(testing::kRightArrow),
                 early('2'),
                 early(testing::kRightArrow),
                 early('1'),
                 kNoKey,
                 early(testing::kRightArrow),
                 early(kEsc)};
  play(first, second);
  // The first pair; Space pauses on it; three steps, one picture; the no
  // key recomposes the pair; the last step's frames are never shown.
  EXPECT_EQ(testing::shownPairs(script),
            (std::vector<ShownPair>{{0, 0}, {0, 0}, {2, -1}, {2, -1}}));
  EXPECT_EQ(state.intent.viewMode, First);
}

// The labels take a band below the picture and leave its pixels as they
// are; the wheel over a video zooms about the point under it, over the
// band not at all, and a drag pans.
TEST_F(LoopTest, LabelsSitBelowAndTheMouseZoomsAndPansAboutThePointer) {
  MouseEvent wheel;
  wheel.kind = MouseEvent::Kind::Wheel;
  wheel.steps = 5;
  wheel.at = {160 + 40, 30};  // in the second video's slot
  MouseEvent overBand = wheel;
  overBand.at = {100, 120 + 10};
  MouseEvent press;
  press.kind = MouseEvent::Kind::Press;
  press.at = {20, 20};
  MouseEvent move = press;
  move.kind = MouseEvent::Kind::Move;
  move.at = {30, 20};
  script.mice = {overBand, wheel, press, move};
  script.keys = {kSpace,      'i',         kMouseEvent,
                 kMouseEvent, kMouseEvent, kMouseEvent};
  testing::openPlayer(state, script, first, second);
  runPlayer(state);
  ASSERT_EQ(script.shown.size(), 5U)
      << "the first, Space, i, the wheel, the move";
  const cv::Mat& plain = script.shown[1];
  const cv::Mat& labelled = script.shown[2];
  ASSERT_GT(labelled.rows, plain.rows);
  EXPECT_EQ(cv::norm(labelled.rowRange(0, plain.rows), plain, cv::NORM_INF),
            0.0)
      << "the labels cover no pixel of the videos";
  EXPECT_GT(
      cv::norm(labelled.rowRange(plain.rows, labelled.rows), cv::NORM_INF), 0.0)
      << "and say something";

  Intent expected;
  expected.want = state.intent.want;
  zoomAbout(expected, {160, 120}, {40.5F, 30.5F}, 5);
  const float zoomedX = expected.centerX;
  // Composed at the rectangle's own size: a pixel on screen is one of
  // the videos'.
  beginDrag(expected, {20, 20}, 1.0);
  dragTo(expected, {160, 120}, {30, 20});
  EXPECT_DOUBLE_EQ(state.intent.zoom, std::pow(kZoomStep, 5));
  EXPECT_NE(zoomedX, 0.5F);
  EXPECT_FLOAT_EQ(state.intent.centerX, expected.centerX);
  EXPECT_FLOAT_EQ(state.intent.centerY, expected.centerY);
}

// The band's words, one blank between each, whatever rows they wrap to.
std::string bandText(const PlayerState& state) {
  std::string text;
  for (const BandLine& line : state.picture.band.lines) {
    std::istringstream words(line.text);
    std::string word;
    while (words >> word) text += word + " ";
  }
  return text;
}

// With labels on, the band tells the pixel under the pointer in each
// frame's own pixels (the smaller second video scaled to the first's
// size), its coded values and the RGB shown of it; paused, it follows the
// pointer as it moves.
TEST_F(LoopTest, TheLabelsTellThePixelUnderThePointer) {
  MouseEvent hover;
  hover.kind = MouseEvent::Kind::Hover;
  hover.at = {40, 30};
  MouseEvent further = hover;
  further.at = {160 + 100, 60};  // over the second video's slot
  script.mice = {hover, further};
  script.keys = {kSpace, 'i', kMouseEvent};
  testing::openPlayer(state, script, first, second);
  runPlayer(state);
  const std::string band = bandText(state);
  EXPECT_NE(band.find("[1] x 40 y 30 Y'CbCr 8-bit "), std::string::npos)
      << band;
  EXPECT_NE(band.find("[2] x 24 y 18 Y'CbCr 8-bit "), std::string::npos)
      << "96 of 160 across, 72 of 120 down: " << band;
  const cv::Vec3b shown =
      FrameConverter().whole(state.videos[0].frame).at<cv::Vec3b>(30, 40);
  const std::string rgb = "RGB " + std::to_string(shown[2]) + " " +
                          std::to_string(shown[1]) + " " +
                          std::to_string(shown[0]);
  EXPECT_NE(band.find(rgb), std::string::npos) << rgb << " in " << band;

  script.keys = {kMouseEvent};
  runPlayer(state);
  EXPECT_NE(bandText(state).find("[1] x 100 y 60"), std::string::npos)
      << "the same place of both, from the second's slot: " << bandText(state);
}

// h shows the key table over the picture at a size that reads, the
// picture dimmed behind it; 2 takes it away and shows the second alone.
TEST_F(LoopTest, HShowsTheKeysAndAListedKeyTakesThemAwayAndActs) {
  script.keys = {kSpace, 'h', '2'};
  testing::openPlayer(state, script, first, second);
  runPlayer(state);
  ASSERT_EQ(script.shown.size(), 4U) << "the first, Space, h, 2";
  const cv::Mat& plain = script.shown[1];
  const cv::Mat& help = script.shown[2];
  EXPECT_GE(help.cols, helpSize().width);
  EXPECT_GE(help.rows, helpSize().height);
  cv::Mat dimmed;
  plain.convertTo(dimmed, -1, 0.25);
  EXPECT_GT(cv::norm(help(cv::Rect({0, 0}, plain.size())), dimmed, cv::NORM_L1),
            0.0)
      << "the table over it";
  EXPECT_EQ(script.shown[3].size(), cv::Size(160, 120)) << "the second alone";
  EXPECT_FALSE(state.intent.help);
}

// The labels number frames from 0, as ffmpeg does: the first pair is
// frame 0 of each, and a step on is frame 1.
TEST_F(LoopTest, TheLabelsNumberFramesFromZero) {
  script.keys = {kSpace, testing::kRightArrow};
  testing::openPlayer(state, script, first, second);
  runPlayer(state);
  ASSERT_EQ(state.videos[0].shown, 1);
  EXPECT_NE(videoLine(state, 0).find("first.avi   frame 1   time 0.040 s"),
            std::string::npos)
      << videoLine(state, 0);
  EXPECT_NE(videoLine(state, 1).find("second.avi   frame 1   time 0.033 s"),
            std::string::npos)
      << videoLine(state, 1);
}

// 25 fps against 30 fps: each pair is the first video's frame and the
// second's frame on screen at its time, by the files' own times, while
// playing, stepping and with an offset.
TEST_F(LoopTest, PairingByTimeShowsTheSecondsFrameAtTheFirstsTime) {
  const std::string longer = dir.file("longer.avi");
  ASSERT_TRUE(fixtures::writeClip(longer, {{96, 72}, 12, 30.0, kSecondReel}));
  script.keys.assign(kLongFrames - 1, kNoKey);
  script.keys.push_back(kSpace);
  script.keys.push_back(testing::kLeftArrow);
  script.keys.push_back(']');
  script.keys.push_back(testing::kLeftArrow);
  testing::openPlayer(state, script, first, longer);
  state.intent.pairBy = PairBy::Time;
  runPlayer(state);
  const std::vector<ShownPair> expected{
      {0, 0},  {1, 1}, {2, 2}, {3, 3},  {4, 4}, {5, 6},
      {6, 7},  {7, 8}, {8, 9}, {9, 10},  // 9 x 40 ms is frame 10.8 at 30 fps
      {9, 10},                           // paused
      {8, 9},                            // a step back: 320 ms is frame 9.6
      {8, 10},                           // the second a frame ahead
      {7, 9}};                           // which the next step keeps
  EXPECT_EQ(testing::shownPairs(script), expected);
}

// A window whose picture area is 80x60: the 160x120 first video shows at
// half its size at zoom 1.
cv::Size intoEightyBySixty(const std::string& /*title*/, cv::Size picture,
                           int /*belowRows*/) {
  const double scale = std::min(80.0 / picture.width, 60.0 / picture.height);
  return {static_cast<int>(std::lround(picture.width * scale)),
          static_cast<int>(std::lround(picture.height * scale))};
}

// = zooms to one pixel of the first video on one of the screen, about the
// point under the pointer; = again goes back to the zoom and place before.
TEST_F(LoopTest, EqualsShowsTheFirstVideoOneToOneAboutThePointerAndBack) {
  MouseEvent hover;
  hover.kind = MouseEvent::Kind::Hover;
  hover.at = {20, 15};
  for (const int presses : {1, 2}) {
    SCOPED_TRACE(presses);
    Script run;
    run.mice = {hover};
    run.keys = {kSpace, '1', kMouseEvent};
    for (int press = 0; press < presses; ++press) run.keys.push_back('=');
    PlayerState player;
    ASSERT_TRUE(testing::openPlayer(player, run, first, second));
    player.screen.fitPicture = intoEightyBySixty;
    runPlayer(player);
    const cv::Rect& rect = player.picture.viewRect;
    if (presses == 2) {
      EXPECT_EQ(player.intent.zoom, 1.0);
      EXPECT_EQ(rect, cv::Rect(0, 0, 160, 120));
      continue;
    }
    EXPECT_NEAR(player.intent.zoom, 2.0, 0.02);
    ASSERT_EQ(player.picture.how.shown, cv::Size(80, 60));
    EXPECT_EQ(rect.size(), cv::Size(80, 60)) << "a pixel for a pixel";
    // At zoom 1 the pointer stood over (41, 31) of the video: it still does.
    EXPECT_NEAR(rect.x + 20.5, 41.0, 1.0);
    EXPECT_NEAR(rect.y + 15.5, 31.0, 1.0);
  }
}

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// 6 shows one picture the size of one video's, the first before the
// divider and the second after it; the pointer moves the divider, 6 again
// turns it across the picture; t flicks between the videos alone, and
// from a view of both goes to the first.
TEST_F(LoopTest, SixSplitsUnderThePointerAndTFlicksBetweenTheVideos) {
  MouseEvent hover;
  hover.kind = MouseEvent::Kind::Hover;
  hover.at = {40, 30};
  MouseEvent outside = hover;
  outside.at = {200, 30};  // past the picture: the divider stays
  script.mice = {hover, outside};
  script.keys = {kSpace, '1', '2', '6', kMouseEvent, kMouseEvent,
                 '6',    't', 't', '3', 't',         kEsc};
  play(first, second);
  ASSERT_EQ(script.shown.size(), 11U) << "the outside move shows nothing";
  const cv::Mat& alone1 = script.shown[2];
  const cv::Mat& alone2 = script.shown[3];
  struct Split {
    std::size_t picture;
    int divider;
    bool across;
  };
  for (const Split& split :
       {Split{4, 80, false}, Split{5, 40, false}, Split{6, 30, true}}) {
    SCOPED_TRACE(split.picture);
    const cv::Mat& shown = script.shown[split.picture];
    ASSERT_EQ(shown.size(), alone1.size());
    const auto part = [&split](const cv::Mat& m, int from, int to) {
      return split.across ? m.rowRange(from, to) : m.colRange(from, to);
    };
    const int length = split.across ? shown.rows : shown.cols;
    EXPECT_TRUE(samePixels(part(shown, 0, split.divider),
                           part(alone1, 0, split.divider)));
    EXPECT_TRUE(samePixels(part(shown, split.divider + 1, length),
                           part(alone2, split.divider + 1, length)));
    EXPECT_FALSE(samePixels(part(shown, split.divider, split.divider + 1),
                            part(alone2, split.divider, split.divider + 1)))
        << "the divider is drawn";
  }
  EXPECT_TRUE(samePixels(script.shown[7], alone1));
  EXPECT_TRUE(samePixels(script.shown[8], alone2));
  EXPECT_EQ(script.shown[9].cols, 2 * alone1.cols);
  EXPECT_TRUE(samePixels(script.shown[10], alone1));
}

// A window that shows every picture at three quarters of its size, odd
// sizes rounded up: the next pair is then composed while it is shown.
cv::Size threeQuarters(const std::string& /*title*/, cv::Size picture,
                       int /*belowRows*/) {
  return {(picture.width * 3 + 3) / 4, (picture.height * 3 + 3) / 4};
}

// Frames of two sizes, so that each is aligned; keys that change the fit,
// the view, the zoom and the pan while playing, and steps while paused,
// must still give, picture for picture, what aligning and composing each
// pair in turn gives: a key recomposes the pair on screen, the deadline
// brings the next pair, a step the pair it steps to. In a window the pairs
// likely next are composed ahead, which must not change what is shown.
TEST(Loop, ShowsExactlyWhatComposingInTurnShows) {
  constexpr int kFitKey = 'f';
  using testing::kLeftArrow;
  using testing::kRightArrow;
  const std::vector<std::deque<int>> keyLists = {
      {kNoKey, kNoKey, kFitKey, kNoKey, kFitKey, kFitKey, '4',   'e',
       'd',    kNoKey, '1',     'q',    '2',     kFitKey, 'e',   's',
       kNoKey, '3',    kNoKey,  'w',    kFitKey, 'q',     kNoKey},
      {kNoKey,      kNoKey,      kNoKey,      kSpace,     kLeftArrow,
       kRightArrow, kRightArrow, kRightArrow, kFitKey,    kLeftArrow,
       '4',         kRightArrow, kLeftArrow,  kLeftArrow, '3',
       kNoKey,      kRightArrow, kRightArrow, 'q',        kLeftArrow,
       kLeftArrow,  kLeftArrow}};
  const int frames = 12;
  fixtures::TempDir dir;
  const std::string first = dir.file("first.avi");
  const std::string second = dir.file("second.avi");
  ASSERT_TRUE(
      fixtures::writeClip(first, {{160, 120}, frames, 25.0, kFirstReel}));
  ASSERT_TRUE(
      fixtures::writeClip(second, {{96, 72}, frames, 25.0, kSecondReel}));
  for (const std::deque<int>& keys : keyLists) {
    for (const bool window : {false, true}) {
      Script script;
      script.keys = keys;
      script.keys.push_back(kEsc);
      PlayerState state;
      testing::openPlayer(state, script, first, second);
      if (window) state.screen.fitPicture = threeQuarters;
      runPlayer(state);
      ASSERT_EQ(script.shown.size(), keys.size() + 1);

      Script unused;
      PlayerState inTurn;
      testing::openPlayer(inTurn, unused, first, second);
      if (window) inTurn.screen.fitPicture = threeQuarters;
      Intent& intent = inTurn.intent;
      for (std::size_t pass = 0; pass < script.shown.size(); ++pass) {
        const int key = pass == 0 ? kNoKey : keys[pass - 1];
        if (pass == 0) {
          intent.want = {0, 0};
        } else if (key != kNoKey) {
          applyKey(intent, factsOf(inTurn), key);
        } else if (intent.playing) {
          for (FrameIndex& wanted : intent.want) ++wanted;
        }
        if (intent.want[0] != inTurn.videos[0].shown) {
          for (std::size_t video = 0; video < kVideos; ++video) {
            VideoState& shown = inTurn.videos[video];
            shown.frame = shown.reel.take(intent.want[video])->picture;
            shown.shown = intent.want[video];
          }
          takeNewPair(inTurn);
        }
        placeViewRect(inTurn);
        composeView(inTurn);
        const cv::Mat& shown = script.shown[pass];
        const std::string where =
            std::string(window ? "in a window" : "without a window") +
            ", list " + std::to_string(&keys - keyLists.data()) + ", pass " +
            std::to_string(pass);
        ASSERT_EQ(shown.size(), inTurn.picture.display.size()) << where;
        EXPECT_EQ(cv::norm(shown, inTurn.picture.display, cv::NORM_INF), 0.0)
            << where;
      }
    }
  }
}

}  // namespace
}  // namespace drs
