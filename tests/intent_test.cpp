/*
 * Checks the rules by which an Intent changes: zooming about the cursor, dragging, seeking,
 * stepping, the offset between the two videos, the first and last pairs, and the difference view.
 * The tests fill an Intent by hand, call free functions on it and compare its fields, so they need
 * no window and no decoded frame. Facts supply the rates and lengths that bound a seek or fix the
 * last pair. Some tests take one intent through a chain of calls, where an expected pair depends
 * on the steps before it.
 */
#include "player/intent.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "present/zoom.h"

namespace drs {
namespace {

using Pair = std::array<FrameIndex, kVideos>;
const cv::Size kCommon(1920, 1080);

// Where the point of the picture at `at` is shown, as a fraction of the
// shown rectangle.
cv::Point2f shownAt(const Intent& intent, cv::Point2f at) {
  // The call gets copies of the centre, so the const intent stays as it was.
  float centerX = intent.centerX;
  float centerY = intent.centerY;
  const cv::Rect rect = computeViewRect(kCommon, intent.zoom, centerX, centerY);
  return {(at.x - rect.x) / rect.width, (at.y - rect.y) / rect.height};
}

TEST(Mouse, TheWheelZoomsAboutThePointUnderTheCursor) {
  struct Case {
    const char* name;
    double zoom;
    cv::Point2f at;
    int steps;
    double zoomAfter;
    bool pointStays;  // where the picture's edges allow
  };
  // In the case that gives up the point, the view at zoom 10 is 192 pixels wide and ends at the
  // right edge, 20 pixels past x = 1900. A wider view with the point at the same fraction would
  // need more than those 20, so the edge wins and the point shifts.
  const std::vector<Case> cases = {
      {"in at the centre", 1.0, {960, 540}, 1, kZoomStep, true},
      {"in near a corner",
       1.0,
       {200, 100},
       3,
       kZoomStep * kZoomStep * kZoomStep,
       true},
      {"in at the very corner", 1.0, {0, 0}, 1, kZoomStep, true},
      {"in at 10 stays 10", 10.0, {960, 540}, 2, 10.0, true},
      {"out at 1 stays 1", 1.0, {300, 300}, -1, 1.0, true},
      {"out from 10 at a corner",
       10.0,
       {1900, 1070},
       -1,
       10.0 / kZoomStep,
       false},
      {"far past the limit", 2.0, {960, 540}, 40, 10.0, true},
  };
  for (const Case& c : cases) {
    Intent intent;
    intent.zoom = c.zoom;
    if (c.zoom > 1.0) {
      // Zoomed in about the point first, so that it is on screen.
      intent.centerX = c.at.x / kCommon.width;
      intent.centerY = c.at.y / kCommon.height;
    }
    const cv::Point2f before = shownAt(intent, c.at);
    zoomAbout(intent, kCommon, c.at, c.steps);
    EXPECT_NEAR(intent.zoom, c.zoomAfter, 1e-9) << c.name;
    const cv::Point2f after = shownAt(intent, c.at);
    if (c.pointStays) {
      // A cv::Rect holds whole pixels, so rounding moves the fraction a little: one pixel of 1920
      // is about 0.0005.
      EXPECT_NEAR(after.x, before.x, 0.002) << c.name;
      EXPECT_NEAR(after.y, before.y, 0.002) << c.name;
    }
    float centerX = intent.centerX;
    float centerY = intent.centerY;
    const cv::Rect rect =
        computeViewRect(kCommon, intent.zoom, centerX, centerY);
    // The intersection with the whole picture equals the rectangle only if no part of it lies
    // outside.
    EXPECT_TRUE((cv::Rect({0, 0}, kCommon) & rect) == rect) << c.name;
  }
}

TEST(Mouse, ADragPansBothWithTheCursorAndIsHeldAtTheEdges) {
  Intent intent;
  intent.zoom = 4.0;
  // A pixel on screen shows half a pixel of the videos here.
  beginDrag(intent, {100, 100}, 0.5);
  // The cursor went 40 right and 20 up, which is 20 and 10 video pixels at 0.5 each. The picture
  // follows it, so the centre moves the other way: left by 20 and down by 10.
  dragTo(intent, kCommon, {140, 80});
  EXPECT_FLOAT_EQ(intent.centerX, 0.5F - 20.0F / 1920.0F) << "follows";
  EXPECT_FLOAT_EQ(intent.centerY, 0.5F + 10.0F / 1080.0F);
  dragTo(intent, kCommon, {100000, -100000});  // far past the edges
  float centerX = intent.centerX;
  float centerY = intent.centerY;
  const cv::Rect rect = computeViewRect(kCommon, intent.zoom, centerX, centerY);
  EXPECT_EQ(rect.x, 0) << "held at the left edge";
  EXPECT_EQ(rect.y + rect.height, kCommon.height) << "and at the bottom";
  // Back at the press point the centre is exactly the old one, so a drag is measured from its
  // start and what the edges cut off doesn't add up.
  dragTo(intent, kCommon, {100, 100});
  EXPECT_FLOAT_EQ(intent.centerX, 0.5F) << "dragged back, from the start";
  endDrag(intent);
  dragTo(intent, kCommon, {500, 500});
  EXPECT_FLOAT_EQ(intent.centerX, 0.5F) << "no drag once released";
}

// Gives both videos 25 frames a second, with the count told and the length found set alike.
Facts lengths(FrameIndex first, FrameIndex second) {
  Facts facts;
  facts[0] = {25.0, static_cast<double>(first), first, {}, {}, {}};
  facts[1] = {25.0, static_cast<double>(second), second, {}, {}, {}};
  return facts;
}

// Pairing by number, a seek near the shorter video's end moves the pair
// whole: each video held at its own end would pair other numbers.
TEST(Intent, ASeekNearTheShorterEndMovesThePairWhole) {
  const Facts facts = lengths(200, 120);
  Intent intent;
  intent.want = {100, 100};
  // 3000 ms at 25 frames a second are 75 frames, so both go to 175, although the second has only
  // 120.
  seekBy(intent, facts, 3000.0);
  EXPECT_EQ(intent.want, (Pair{175, 175}));
  intent.offset = -3;
  intent.want = {110, 107};
  seekBy(intent, facts, 3000.0);
  EXPECT_EQ(intent.want, (Pair{185, 182}));
  // 185 + 75 would be 260. The first is held at its length, 200, and the second follows at the
  // offset, 197.
  seekBy(intent, facts, 3000.0);
  EXPECT_EQ(intent.want, (Pair{200, 197})) << "the first held at its end";
}

TEST(Offset, TheSecondMovesAloneAndKeepsItsOffsetThroughEverything) {
  const Facts facts = lengths(100, 80);
  Intent intent;
  intent.want = {10, 10};
  intent.playing = false;
  moveSecond(intent, 1);
  moveSecond(intent, 1);
  moveSecond(intent, 1);
  EXPECT_EQ(intent.want, (Pair{10, 13}));
  EXPECT_EQ(intent.offset, 3);
  stepBack(intent);
  EXPECT_EQ(intent.want, (Pair{9, 12}));
  // 75 frames back from 9 would be -66. The first stops at 0 and the second at 3, not at its own
  // frame 0, which would lose the offset.
  seekBy(intent, facts, -3000.0);
  EXPECT_EQ(intent.want, (Pair{0, 3})) << "a seek back to the start keeps it";
  stepBack(intent);
  EXPECT_EQ(intent.want, (Pair{0, 3}));
  // Past the shorter end: the steps past it are taken back together.
  intent.want = {80, 83};
  // The second's last frame is 79, so 83 is 4 past it and both go back by 4.
  pullBackInside(intent, facts);
  EXPECT_EQ(intent.want, (Pair{76, 79}));
  // Rewound means one before the first pair shown: that pair is {0, 3}, so the rewind gives {-1,
  // 2}.
  rewind(intent);
  EXPECT_EQ(intent.want, (Pair{-1, 2}));
  EXPECT_TRUE(isRewound(intent));
  stepAhead(intent);
  EXPECT_EQ(intent.want, (Pair{0, 3})) << "on from the rewind, offset kept";
  clearOffset(intent);
  EXPECT_EQ(intent.want, (Pair{0, 0}));
  EXPECT_EQ(intent.offset, 0);
  moveSecond(intent, -1);
  EXPECT_EQ(intent.want, (Pair{1, 0}))
      << "at the second's first frame, the first moves ahead";
  EXPECT_EQ(intent.offset, -1);
  stepBack(intent);
  EXPECT_EQ(intent.want, (Pair{1, 0})) << "each held at its first shown";
  intent.want = {0, 2};
  intent.offset = 2;
  // The second has 2 frames to give before its frame 0. The other 3 move the first ahead, and the
  // offset goes from 2 to -3.
  moveSecond(intent, -5);
  EXPECT_EQ(intent.want, (Pair{3, 0})) << "back as far as it goes, the rest";
  EXPECT_EQ(intent.offset, -3);
  clearOffset(intent);
  EXPECT_EQ(intent.want, (Pair{3, 3}));
}

TEST(Offset, AStartGivenPairsTheSecondByTheOffset) {
  struct Case {
    FrameIndex offset;
    FrameIndex start;
    Pair want;
  };
  for (const Case& c : {Case{0, 20, {20, 20}}, Case{5, 20, {20, 25}},
                        Case{-5, 20, {20, 15}}, Case{-5, 2, {5, 0}}}) {
    Intent intent;
    // The offset goes in first, as the start is paired by it. With -5 a start at 2 would put the
    // second at -3, so the pair becomes {5, 0}, the first one that exists at that offset.
    startWithOffset(intent, c.offset);
    startPausedAt(intent, c.start);
    EXPECT_EQ(intent.want, c.want) << c.offset << " " << c.start;
    EXPECT_FALSE(intent.playing);
  }
}

TEST(Offset, TheFirstAndTheLastPairKeepTheOffset) {
  struct Case {
    const char* name;
    FrameIndex offset;
    Facts facts;
    Pair first;
    Pair last;
  };
  Facts told = lengths(100, 80);
  // With the lengths unknown, the told counts are what is left to find the last pair by.
  for (VideoFacts& video : told) video.length = kLengthUnknown;
  // The last pair is set by the video that ends first at that offset. At 5 the second's 79 goes
  // with 74; at -30 its 79 would need the first's 109, so the first's 99 decides and goes with 69.
  const std::vector<Case> cases = {
      {"no offset", 0, lengths(100, 80), {0, 0}, {79, 79}},
      {"the second ahead", 5, lengths(100, 80), {0, 5}, {74, 79}},
      {"the second behind", -5, lengths(100, 80), {5, 0}, {84, 79}},
      {"behind, the first the shorter",
       -30,
       lengths(100, 80),
       {30, 0},
       {99, 69}},
      {"ends not reached: the counts told", 5, told, {0, 5}, {74, 79}},
  };
  for (const Case& c : cases) {
    Intent intent;
    intent.offset = c.offset;
    intent.want = {40, 40 + c.offset};
    showFirstPair(intent);
    EXPECT_EQ(intent.want, c.first) << c.name;
    EXPECT_FALSE(intent.playing) << c.name;
    // Set again so that the pause checked below is the work of showLastPair and not left over from
    // showFirstPair.
    intent.playing = true;
    showLastPair(intent, c.facts);
    EXPECT_EQ(intent.want, c.last) << c.name;
    EXPECT_FALSE(intent.playing) << c.name;
  }
  Intent stream;
  stream.want = {40, 40};
  Facts untold;
  showLastPair(stream, untold);
  EXPECT_EQ(stream.want, (Pair{40, 40})) << "no end told: nothing changes";
}

TEST(Difference, FiveEntersTheViewAndThenStepsThroughTheGains) {
  Intent intent;
  std::vector<int> gains;
  showDifference(intent);
  EXPECT_EQ(intent.viewMode, Difference);
  // One reading more than there are gains, to see the list wrap round to 4. The press that entered
  // the view left the gain at 4; those after it step.
  for (std::size_t press = 0; press <= kDifferenceGains.size(); ++press) {
    gains.push_back(differenceGain(intent));
    showDifference(intent);
  }
  EXPECT_EQ(gains, (std::vector<int>{4, 8, 16, 32, 1, 2, 4}));
  // The loop's last press had already moved the gain from 4 to 8. Entering again from another view
  // must keep that 8 and not step to 16.
  intent.viewMode = Horizontal;
  showDifference(intent);
  EXPECT_EQ(differenceGain(intent), 8) << "back in it, the gain it had";
}

}  // namespace
}  // namespace drs
