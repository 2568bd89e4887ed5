#include "player/keys.h"

#include <gtest/gtest.h>

#include "player/loop.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using testing::kLeftArrow;
using testing::kRightArrow;
using testing::ShownPair;

// The fields a key may change, compared as a whole.
struct Knobs {
  bool playing = true;
  int viewMode = Horizontal;
  int fitMode = Scale;
  std::int32_t frameDelayMs = 40;
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
};

Knobs knobsOf(const PlayerState& state) {
  return {state.playing, state.viewMode, state.fitMode, state.frameDelayMs,
          state.zoom,    state.centerX,  state.centerY};
}

void setKnobs(PlayerState& state, const Knobs& knobs) {
  state.playing = knobs.playing;
  state.viewMode = knobs.viewMode;
  state.fitMode = knobs.fitMode;
  state.frameDelayMs = knobs.frameDelayMs;
  state.baseDelayMs = 40;
  state.zoom = knobs.zoom;
  state.centerX = knobs.centerX;
  state.centerY = knobs.centerY;
}

Knobs with(Knobs knobs, void (*change)(Knobs&)) {
  change(knobs);
  return knobs;
}

TEST(ApplyKey, EachKeyLeavesItsState) {
  struct Case {
    const char* name;
    int key;
    Knobs before;
    Knobs after;
  };
  const Knobs normal;
  const Knobs zoomed = with(normal, [](Knobs& k) { k.zoom = 2.0; });
  const Knobs paused = with(normal, [](Knobs& k) { k.playing = false; });
  const std::vector<Case> cases = {
      {"space pauses", ' ', normal, paused},
      {"space resumes", ' ', paused, normal},
      {"1", '1', normal, with(normal, [](Knobs& k) { k.viewMode = First; })},
      {"2", '2', normal, with(normal, [](Knobs& k) { k.viewMode = Second; })},
      {"4", '4', normal, with(normal, [](Knobs& k) { k.viewMode = Vertical; })},
      {"3", '3', with(normal, [](Knobs& k) { k.viewMode = First; }), normal},
      {"f to crop", 'f', normal,
       with(normal, [](Knobs& k) { k.fitMode = Crop; })},
      {"f to scale", 'f', with(normal, [](Knobs& k) { k.fitMode = Crop; }),
       normal},
      {"z on 33", 'z', with(normal, [](Knobs& k) { k.frameDelayMs = 33; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = 66; })},
      {"c on 33", 'c', with(normal, [](Knobs& k) { k.frameDelayMs = 33; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = 16; })},
      {"c on 1", 'c', with(normal, [](Knobs& k) { k.frameDelayMs = 1; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = 0; })},
      {"c on 0", 'c', with(normal, [](Knobs& k) { k.frameDelayMs = 0; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = 0; })},
      {"z on 0", 'z', with(normal, [](Knobs& k) { k.frameDelayMs = 0; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = 0; })},
      {"z stops at a minute", 'z',
       with(normal, [](Knobs& k) { k.frameDelayMs = 40960; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = kSlowestFrameDelayMs; })},
      {"z past a minute", 'z',
       with(normal, [](Knobs& k) { k.frameDelayMs = 2147483647; }),
       with(normal, [](Knobs& k) { k.frameDelayMs = 2147483647; })},
      {"x", 'x', with(normal, [](Knobs& k) { k.frameDelayMs = 5; }), normal},
      {"e", 'e', normal,
       with(normal, [](Knobs& k) { k.zoom = 1.100000023841858; })},
      {"q at 1", 'q', normal, normal},
      {"e at 10", 'e', with(normal, [](Knobs& k) { k.zoom = 10.0; }),
       with(normal, [](Knobs& k) { k.zoom = 10.0; })},
      {"a at 1", 'a', normal,
       with(normal, [](Knobs& k) { k.centerX = 0.45F; })},
      {"d at 2", 'd', zoomed,
       with(zoomed, [](Knobs& k) { k.centerX = 0.525F; })},
      {"w at 2", 'w', zoomed,
       with(zoomed, [](Knobs& k) { k.centerY = 0.475F; })},
      {"s at 1", 's', normal,
       with(normal, [](Knobs& k) { k.centerY = 0.55F; })},
      {"A", 'A', normal, normal},
      {"D", 'D', normal, normal},
      {"S", 'S', normal, normal},
      {"W", 'W', normal, normal},
      {"Z", 'Z', normal, normal},
      {"no key", -1, normal, normal},
      {"up arrow", 0xFF52, paused, paused},
      {"down arrow", 0xFF54, paused, paused},
      {"windows up", 0x260000, paused, paused},
      {"unknown", 0x7FFFFFFF, normal, normal},
      {"negative", -2, normal, normal},
  };
  for (const Case& c : cases) {
    PlayerState state;
    setKnobs(state, c.before);
    EXPECT_FALSE(applyKey(state, c.key)) << c.name;
    const Knobs after = knobsOf(state);
    EXPECT_EQ(after.playing, c.after.playing) << c.name;
    EXPECT_EQ(after.viewMode, c.after.viewMode) << c.name;
    EXPECT_EQ(after.fitMode, c.after.fitMode) << c.name;
    EXPECT_EQ(after.frameDelayMs, c.after.frameDelayMs) << c.name;
    EXPECT_DOUBLE_EQ(after.zoom, c.after.zoom) << c.name;
    EXPECT_FLOAT_EQ(after.centerX, c.after.centerX) << c.name;
    EXPECT_FLOAT_EQ(after.centerY, c.after.centerY) << c.name;
  }
}

TEST(ApplyKey, EscQuits) {
  PlayerState state;
  EXPECT_TRUE(applyKey(state, 27));
}

TEST(ApplyKey, ZoomReachesEachLimitOnTheTwentyFifthPress) {
  PlayerState state;
  for (int press = 1; press <= 25; ++press) {
    applyKey(state, 'e');
    EXPECT_EQ(state.zoom == kMaxZoom, press == 25) << press;
  }
  for (int press = 1; press <= 25; ++press) {
    applyKey(state, 'q');
    EXPECT_EQ(state.zoom == kMinZoom, press == 25) << press;
  }
}

TEST(ApplyKey, PanStepIsStoredInSinglePrecision) {
  PlayerState state;
  state.zoom = 1.100000023841858;
  applyKey(state, 'a');
  EXPECT_EQ(state.centerX, static_cast<float>(0.5 - 0.05 / 1.100000023841858));
}

// Two clips of different rates whose frames carry their index.
class ArrowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::writeClip(
        first, {{160, 120}, kFrames, 25.0, fixtures::kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        second, {{160, 120}, kFrames, 50.0, fixtures::kSecondReel}));
    ASSERT_TRUE(testing::openPlayer(state, script, first, second));
  }
  ShownPair onScreen() const {
    return {fixtures::shownIndex(state.frame1, fixtures::kFirstReel),
            fixtures::shownIndex(state.frame2, fixtures::kSecondReel)};
  }
  void show(FrameIndex index) { ASSERT_TRUE(showPair(state, index, index)); }
  // What the next pass of playback shows.
  void playOn() {
    ASSERT_TRUE(showPair(state, state.position1 + 1, state.position2 + 1));
  }

  static constexpr int kFrames = 200;
  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
  testing::Script script;
  PlayerState state;
};

TEST_F(ArrowTest, PausedArrowsStepBothVideosOneFrame) {
  state.playing = false;
  show(4);
  struct Step {
    int key;
    ShownPair shown;
  };
  for (const Step& step : {Step{kRightArrow, {5, 5}}, Step{kRightArrow, {6, 6}},
                           Step{kLeftArrow, {5, 5}}, Step{kLeftArrow, {4, 4}},
                           Step{0x270000, {5, 5}}, Step{0x25FFFF, {4, 4}}}) {
    applyKey(state, step.key);
    EXPECT_EQ(onScreen(), step.shown) << std::hex << step.key;
    EXPECT_FALSE(state.playing);
  }
}

TEST_F(ArrowTest, StepBackAtTheFirstFrameShowsItAgain) {
  state.playing = false;
  show(0);
  applyKey(state, kLeftArrow);
  EXPECT_EQ(onScreen(), (ShownPair{0, 0}));
  applyKey(state, kRightArrow);
  EXPECT_EQ(onScreen(), (ShownPair{1, 1}));
}

TEST_F(ArrowTest, AStepPastTheEndKeepsThePairAndStaysPaused) {
  state.playing = false;
  show(kFrames - 1);
  applyKey(state, kRightArrow);
  EXPECT_EQ(onScreen(), (ShownPair{kFrames - 1, kFrames - 1}));
  EXPECT_FALSE(state.playing);
  applyKey(state, kLeftArrow);
  EXPECT_EQ(onScreen(), (ShownPair{kFrames - 2, kFrames - 2}))
      << "still where it stood";
}

TEST_F(ArrowTest, PlayingArrowsSeekEachVideoByItsOwnThreeSeconds) {
  show(99);  // 3.96 s and 1.98 s in
  applyKey(state, kLeftArrow);
  playOn();
  EXPECT_EQ(onScreen(), (ShownPair{24, 0})) << "75 frames back, and the start";
  applyKey(state, kRightArrow);
  playOn();
  EXPECT_EQ(onScreen(), (ShownPair{99, 150})) << "75 and 150 frames on";
}

}  // namespace
}  // namespace drs
