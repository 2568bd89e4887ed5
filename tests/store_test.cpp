#include "reel/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace drs {
namespace {

constexpr int kSide = 10;
constexpr std::size_t kFrameBytes = std::size_t{kSide} * kSide * 3;

StoredFrame frameShowing(int value, bool exact = true) {
  return {Frame::fromPicture(
              cv::Mat(kSide, kSide, CV_8UC3, cv::Scalar::all(value))),
          0.0, exact};
}

std::vector<FrameIndex> held(const FrameStore& store, FrameIndex upTo) {
  std::vector<FrameIndex> indices;
  for (FrameIndex index = 0; index <= upTo; ++index)
    if (store.holds(index)) indices.push_back(index);
  return indices;
}

std::vector<FrameIndex> range(FrameIndex first, FrameIndex last) {
  std::vector<FrameIndex> indices;
  for (FrameIndex index = first; index <= last; ++index)
    indices.push_back(index);
  return indices;
}

// Room for ten frames beside those the decoder holds in flight.
std::size_t roomFor(std::size_t frames) {
  return (frames + kSpareFrames) * kFrameBytes;
}

FrameStore tenFrames() { return FrameStore(roomFor(10)); }

TEST(FrameStore, PlayingOnKeepsTheFramesBehindWithinTheBudget) {
  FrameStore store = tenFrames();
  for (FrameIndex index = 0; index <= 40; ++index) {
    store.setFocus(index > 2 ? index - 2 : 0);  // two decoded ahead
    store.put(index, frameShowing(static_cast<int>(index)));
    EXPECT_LE(store.bytes(), 10 * kFrameBytes);
  }
  EXPECT_EQ(held(store, 50), range(31, 40));
  EXPECT_EQ(store.capacity(), 10);
}

// Playing on through a store with room for a hundred frames: it grows
// with every frame, until playback has fallen behind; from then on each
// frame takes the place of one far behind, so that decoding late is not
// slowed further by memory new to the process. Paused, it grows again.
TEST(FrameStore, KeepsToItsSizeWhilePlayingOnceBehind) {
  struct Case {
    const char* name;
    bool fellBehind;
    std::vector<FrameIndex> kept;
  };
  constexpr FrameIndex kLast = 60;
  constexpr FrameIndex kBehindFrom = 20;
  for (const Case& c : {
           Case{"on time", false, range(0, kLast)},
           // The twenty frames held when it fell behind, the latest.
           Case{"behind", true, range(kLast - kBehindFrom + 1, kLast)},
       }) {
    SCOPED_TRACE(c.name);
    FrameStore store(roomFor(100));
    store.setPlaying(true);
    for (FrameIndex index = 0; index <= kLast; ++index) {
      store.setFocus(std::max<FrameIndex>(0, index - 1));
      if (c.fellBehind && index == kBehindFrom) store.keepToSize();
      store.put(index, frameShowing(static_cast<int>(index)));
    }
    EXPECT_EQ(held(store, kLast), c.kept);
    store.setPlaying(false);
    store.put(kLast + 1, frameShowing(0));
    EXPECT_EQ(store.count(), c.kept.size() + 1);
  }
}

TEST(FrameStore, DropsTheFarthestFromTheFocusFirst) {
  struct Case {
    const char* name;
    FrameIndex focus;
    std::vector<FrameIndex> kept;
    bool playing = false;
  };
  for (const Case& c : {
           // Frames 0..9 held, then one more at 10: which goes?
           Case{"the focus at the end: the oldest behind", 9, range(1, 10)},
           Case{"a jump back: those far ahead", 3, range(0, 9)},
           Case{"the focus at 6: the first, farther than the last", 6,
                range(1, 10)},
           Case{"paused at 4: the last, farther than the first", 4,
                range(0, 9)},
           // Else a small store drops each frame read ahead, and reads it
           // again once playback gets there.
           Case{"playing at 4: behind before the frames read ahead", 4,
                range(1, 10), true},
       }) {
    FrameStore store = tenFrames();
    store.setFocus(c.focus);
    store.setPlaying(c.playing);
    for (FrameIndex index = 0; index <= 10; ++index)
      store.put(index, frameShowing(1));
    EXPECT_EQ(held(store, 20), c.kept) << c.name;
  }
}

TEST(FrameStore, TellsWhetherAFrameWouldStay) {
  FrameStore store = tenFrames();
  store.setFocus(20);
  for (FrameIndex index = 15; index < 24; ++index)
    store.put(index, frameShowing(1));
  EXPECT_TRUE(store.wouldKeep(0)) << "room for one more";
  store.put(24, frameShowing(1));
  EXPECT_TRUE(store.wouldKeep(16)) << "nearer than 15, the farthest";
  EXPECT_FALSE(store.wouldKeep(14));
  EXPECT_FALSE(store.wouldKeep(25)) << "as far as 15";
  EXPECT_EQ(store.countHeld(21, 30), 4);
  EXPECT_EQ(store.countHeld(30, 21), 0);
}

TEST(FrameStore, AStoreTooSmallForOneFrameKeepsTheNearest) {
  FrameStore store(kFrameBytes / 2);
  store.setFocus(5);
  store.put(9, frameShowing(9));
  store.put(5, frameShowing(5));
  store.put(0, frameShowing(0));
  EXPECT_EQ(held(store, 10), std::vector<FrameIndex>{5});
  EXPECT_EQ(store.capacity(), 1);
}

TEST(FrameStore, ShrinkingTheBudgetOrTheRoomLeftDropsFramesAtOnce) {
  FrameStore store = tenFrames();
  store.setFocus(5);
  for (FrameIndex index = 0; index < 10; ++index)
    store.put(index, frameShowing(1));
  store.setBudget(roomFor(4));
  EXPECT_EQ(store.count(), 4U);
  EXPECT_TRUE(store.holds(5));
  // A decoder that holds three frames more than the spare ones takes
  // their room from the budget too.
  store.setFramesInFlight(kSpareFrames + 3);
  EXPECT_EQ(store.count(), 1U);
  EXPECT_EQ(store.capacity(), 1);
  EXPECT_TRUE(store.holds(5));
}

TEST(FrameStore, RunsExactnessAndReplacement) {
  FrameStore store = tenFrames();
  store.setFocus(4);
  for (const FrameIndex index : {1, 2, 3, 4, 6, 7})
    store.put(index, frameShowing(1, index != 6 && index != 7));
  ASSERT_TRUE(store.runAround(3));
  EXPECT_EQ(store.runAround(3)->first, 1);
  EXPECT_EQ(store.runAround(3)->last, 4);
  EXPECT_EQ(store.runAround(7)->first, 6);
  EXPECT_FALSE(store.runAround(5));

  FrameIndex at = -1;
  ASSERT_NE(store.nearestExact(6, at), nullptr);
  EXPECT_EQ(at, 4) << "6 and 7 are not exact";

  store.markExact(6, 6);
  store.dropInexact();
  EXPECT_EQ(held(store, 10), (std::vector<FrameIndex>{1, 2, 3, 4, 6}));

  store.put(4, frameShowing(9));
  EXPECT_EQ(store.count(), 5U);
  EXPECT_EQ(store.bytes(), 5 * kFrameBytes) << "a replaced frame counts once";
  EXPECT_EQ(store.find(4)->picture.picture().at<cv::Vec3b>(0, 0)[0], 9);
}

TEST(SamePicture, TellsAnyDifferenceInPixelsSizeOrType) {
  const cv::Mat picture(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  cv::Mat changed = picture.clone();
  changed.at<cv::Vec3b>(3, 3)[2] = 4;
  EXPECT_TRUE(samePicture(picture, picture.clone()));
  EXPECT_FALSE(samePicture(picture, changed));
  EXPECT_FALSE(samePicture(picture, cv::Mat(4, 5, CV_8UC3)));
  EXPECT_FALSE(samePicture(picture, cv::Mat(4, 4, CV_8UC1)));
  EXPECT_TRUE(samePicture(picture(cv::Rect(0, 0, 2, 2)),
                          picture(cv::Rect(1, 1, 2, 2)).clone()));
}

}  // namespace
}  // namespace drs
