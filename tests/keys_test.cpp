/*
 * Feeds key codes to applyKey and checks what they leave in an Intent, then checks the pairing and
 * seek functions behind the arrow keys. Knobs gathers the fields a simple key may change, so that
 * a table row can give the whole state before and after. The wanted pair isn't among them; the
 * arrow tests compare it by itself, with Facts from twoRates to give rates and ends. applyKey
 * returns true to quit, so the other tests expect false from it where they look at the result.
 */
#include "player/keys.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/harness.h"

namespace drs {
namespace {

using testing::kLeftArrow;
using testing::kRightArrow;

// The fields a key may change, compared as a whole.
struct Knobs {
  // The defaults are the state that the table below calls normal; its delay equals the base delay
  // that setKnobs gives, so the x key leads back to it.
  bool playing = true;
  int viewMode = Horizontal;
  int fitMode = Scale;
  std::int32_t frameDelayMs = 40;
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
};

Knobs knobsOf(const Intent& state) {
  // The values are matched to the fields of Knobs by position. The order must follow the struct:
  // two swapped ints, such as the view and the fit, would still compile.
  return {state.playing, state.viewMode, state.fitMode, state.frameDelayMs,
          state.zoom,    state.centerX,  state.centerY};
}

void setKnobs(Intent& state, const Knobs& knobs) {
  state.playing = knobs.playing;
  state.viewMode = knobs.viewMode;
  state.fitMode = knobs.fitMode;
  state.frameDelayMs = knobs.frameDelayMs;
  // Not one of the knobs, but x puts the frame delay back to it, as the row from 5 to 40 shows.
  state.baseDelayMs = 40;
  state.zoom = knobs.zoom;
  state.centerX = knobs.centerX;
  state.centerY = knobs.centerY;
}

// Takes the knobs by value, so the state handed in stays as it was and can serve for further rows.
// The change is a plain function pointer, which a lambda converts to only if it captures nothing.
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
  // z doubles the delay and c halves it in whole milliseconds: 33 gives 66 or 16, and 1 gives 0,
  // where both keys then stay. Twice 40960 is over the limit and is cut to it, while a delay
  // already past the limit is left alone; doubling 2147483647 would overflow 32 bits. A pan moves
  // the centre by 0.05 divided by the zoom, so 0.05 at zoom 1 and 0.025 at zoom 2.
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
  // The fields are compared one by one, so that a failure tells which of them differs as well as
  // the row.
  for (const Case& c : cases) {
    Intent state;
    setKnobs(state, c.before);
    EXPECT_FALSE(applyKey(state, Facts{}, c.key)) << c.name;
    const Knobs after = knobsOf(state);
    EXPECT_EQ(after.playing, c.after.playing) << c.name;
    EXPECT_EQ(after.viewMode, c.after.viewMode) << c.name;
    EXPECT_EQ(after.fitMode, c.after.fitMode) << c.name;
    EXPECT_EQ(after.frameDelayMs, c.after.frameDelayMs) << c.name;
    // Close to the last bits of a double, so the step has to be 1.1 in single precision,
    // 1.100000023841858; a plain 1.1 would fail here. The centre is a float and is compared as
    // one.
    EXPECT_DOUBLE_EQ(after.zoom, c.after.zoom) << c.name;
    EXPECT_FLOAT_EQ(after.centerX, c.after.centerX) << c.name;
    EXPECT_FLOAT_EQ(after.centerY, c.after.centerY) << c.name;
  }
}

// y goes between linear light and the coded values, and keeps the curve.
TEST(ApplyKey, YTogglesTheWayThroughLight) {
  Intent intent;
  intent.toneCurve = ToneCurve::Mobius;
  // The toggle is checked from a known side: were the default false, the two presses below would
  // prove the reverse.
  ASSERT_TRUE(intent.throughLight);
  EXPECT_FALSE(applyKey(intent, Facts{}, 'y'));
  EXPECT_FALSE(intent.throughLight);
  EXPECT_FALSE(applyKey(intent, Facts{}, 'y'));
  EXPECT_TRUE(intent.throughLight);
  EXPECT_EQ(intent.toneCurve, ToneCurve::Mobius);
}

// h shows the key table and takes it away; any key the table lists takes
// it away too, and does what it does; a key it does not list leaves it.
TEST(ApplyKey, HelpGoesWithAnyKeyItListsWhichThenActs) {
  struct Case {
    const char* keys;
    bool help;
    int view;
  };
  // K stands for a key that the table doesn't list: it leaves the help up, and the h after it
  // still closes it. In h2 and h5 the one press both closes the help and changes the view.
  for (const Case& c :
       {Case{"h", true, Horizontal}, Case{"hh", false, Horizontal},
        Case{"h2", false, Second}, Case{"h5", false, Difference},
        Case{"hK", true, Horizontal}, Case{"hKh", false, Horizontal},
        Case{"2h", true, Second}}) {
    Intent intent;
    // One character is one press, and the intent is kept between them, so the order in the string
    // matters.
    for (const char* key = c.keys; *key != '\0'; ++key)
      applyKey(intent, Facts{}, *key);
    EXPECT_EQ(intent.help, c.help) << c.keys;
    EXPECT_EQ(intent.viewMode, c.view) << c.keys;
  }
}

TEST(ApplyKey, EscQuits) {
  Intent state;
  // 27 is the code of Esc, and true is the answer that ends the player.
  EXPECT_TRUE(applyKey(state, Facts{}, 27));
}

// The zoom is multiplied by about 1.1 a press: 24 presses reach about 9.85 and the 25th would give
// 10.83, which is cut to 10. The way back divides, from 10 to about 1.015 after 24, and the 25th
// is cut to 1. Comparing with == works because the limit itself is stored.
TEST(ApplyKey, ZoomReachesEachLimitOnTheTwentyFifthPress) {
  Intent state;
  for (int press = 1; press <= 25; ++press) {
    applyKey(state, Facts{}, 'e');
    EXPECT_EQ(state.zoom == kMaxZoom, press == 25) << press;
  }
  for (int press = 1; press <= 25; ++press) {
    applyKey(state, Facts{}, 'q');
    EXPECT_EQ(state.zoom == kMinZoom, press == 25) << press;
  }
}

// The step is worked out in double and rounded once, when it is stored in the float. The
// comparison is exact, so doing the sum in single precision could miss it by the last bit.
TEST(ApplyKey, PanStepIsStoredInSinglePrecision) {
  Intent state;
  state.zoom = 1.100000023841858;
  applyKey(state, Facts{}, 'a');
  EXPECT_EQ(state.centerX, static_cast<float>(0.5 - 0.05 / 1.100000023841858));
}

// Two videos of 200 frames at different rates, their ends known.
Facts twoRates() {
  Facts facts;
  facts[0] = {25.0, 200.0, 200, {}, {}, {}};
  facts[1] = {50.0, 200.0, 200, {}, {}, {}};
  return facts;
}

// Sets the pair and whether it plays, but not the offset. A pair such as {100, 90} therefore
// stands 10 apart while the offset keeps its default.
Intent standingAt(FrameIndex first, FrameIndex second, bool playing) {
  Intent intent;
  intent.want = {first, second};
  intent.playing = playing;
  return intent;
}

// The same arrows step by one frame when paused and seek by 3 s when playing, so the playing flag
// given to standingAt picks the rule a row checks.
TEST(ApplyKey, ArrowsMoveTheWantedPair) {
  struct Case {
    const char* name;
    Intent before;
    std::vector<int> keys;
    std::array<FrameIndex, kVideos> want;
  };
  // In the first row 4 goes to 6 and back to 5, and the last two codes together must leave it
  // there. A seek is 75 frames, 3 s at the first's 25 a second, for both videos, though the
  // second's own 3 s would be 150. From 190 the first has room for 10 frames, so both move by 10.
  // From the rewound pair a seek counts from frame 0 and gives 75, not 74.
  const std::vector<Case> cases = {
      {"paused steps",
       standingAt(4, 4, false),
       {kRightArrow, kRightArrow, kLeftArrow, 0x270000, 0x25FFFF},
       {5, 5}},
      {"presses add up",
       standingAt(100, 90, false),
       std::vector<int>(30, kLeftArrow),
       {70, 60}},
      {"back at the first frame stays there",
       standingAt(0, 3, false),
       {kLeftArrow, kLeftArrow},
       {0, 1}},
      {"from the rewound pair",
       standingAt(kBeforeFirst, kBeforeFirst, false),
       {kLeftArrow},
       {0, 0}},
      {"a seek moves the pair by the first's 3 s, whatever the second's rate",
       standingAt(99, 99, true),
       {kLeftArrow},
       {24, 24}},
      {"seeks add up",
       standingAt(10, 10, true),
       {kRightArrow, kRightArrow},
       {160, 160}},
      {"a seek ahead stops at the first's end",
       standingAt(190, 190, true),
       {kRightArrow},
       {200, 200}},
      {"a seek from the rewound pair",
       standingAt(kBeforeFirst, kBeforeFirst, true),
       {kRightArrow},
       {75, 75}},
  };
  for (const Case& c : cases) {
    Intent intent = c.before;
    for (const int key : c.keys)
      EXPECT_FALSE(applyKey(intent, twoRates(), key));
    EXPECT_EQ(intent.want, c.want) << c.name;
    // Neither a step nor a seek may pause or resume.
    EXPECT_EQ(intent.playing, c.before.playing) << c.name;
  }
}

TEST(Intent, StepsPastAnEndAreTakenBackWhenItIsFound) {
  Intent intent = standingAt(195, 150, false);
  // Steps ahead aren't held at the end, even though the facts tell it: 195 + 8 is 203 with a
  // length of 200. Bringing the pair back is left to pullBackInside.
  for (int press = 0; press < 8; ++press)
    applyKey(intent, twoRates(), kRightArrow);
  EXPECT_EQ(intent.want, (std::array<FrameIndex, kVideos>{203, 158}));
  // The first's last frame is 199, so 203 is 4 too far and both give up 4. Holding the first alone
  // would leave 158 beside 199 and change the pairing.
  pullBackInside(intent, twoRates());
  EXPECT_EQ(intent.want, (std::array<FrameIndex, kVideos>{199, 154}))
      << "the pair keeps its pairing on the last frame of the first";
  // An end not yet known sets no bound, but the known one still does: 201 is 2 past 199, and both
  // go back by 2.
  Facts secondUnknown = twoRates();
  secondUnknown[1].length = kLengthUnknown;
  intent.want = {201, 156};
  pullBackInside(intent, secondUnknown);
  EXPECT_EQ(intent.want, (std::array<FrameIndex, kVideos>{199, 154}));
}

// Where the files' times are not known, pairing by time goes by the
// videos' rates: the second's frame on screen at the first's time.
TEST(Intent, PairingByTimeGoesByTheRatesWithoutTimes) {
  struct Case {
    double rate1;
    double rate2;
    FrameIndex offset;
    FrameIndex first;
    FrameIndex second;
  };
  // The frame is rounded down, as it stays on screen until the next one is due: 4.8 gives 4. An
  // exact hit must not slip below its number through rounding, so 5 / 25 * 30 has to give 6. The
  // offset is added after that: 5 less 6 is -1, held at 0.
  const Case cases[] = {
      {25.0, 30.0, 0, 5, 6},   // 200 ms: exactly frame 6 at 30 fps
      {25.0, 30.0, 0, 4, 4},   // 160 ms: frame 4.8
      {30.0, 25.0, 0, 6, 5},   // 200 ms: exactly frame 5 at 25 fps
      {30.0, 25.0, 0, 5, 4},   // 166.7 ms: frame 4.17
      {25.0, 30.0, 2, 5, 8},   // the offset counts the second's frames
      {30.0, 25.0, -6, 6, 0},  // never before the second's first frame
      {25.0, 50.0, 0, 3, 6},
  };
  for (const Case& pair : cases) {
    Facts facts;
    facts[0] = {pair.rate1, 100.0, 100, {}, {}, {}};
    facts[1] = {pair.rate2, 100.0, 100, {}, {}, {}};
    Intent intent;
    intent.pairBy = PairBy::Time;
    intent.offset = pair.offset;
    EXPECT_EQ(pairedSecond(intent, facts, pair.first), pair.second)
        << pair.rate1 << " against " << pair.rate2 << " at " << pair.first;
    // The same facts paired by number must ignore the rates: 5 goes with 5 plus the offset, again
    // not below 0.
    intent.pairBy = PairBy::Number;
    EXPECT_EQ(pairedSecond(intent, facts, pair.first),
              std::max<FrameIndex>(0, pair.first + pair.offset));
  }
}

TEST(Intent, SeeksCountFramesFromTheFrameNotFromItsTime) {
  // With no count told and the length unknown, a seek ahead has no bound, while a seek back is
  // still held at 0.
  const VideoFacts video{25.0, 0.0, kLengthUnknown, {}, {}, {}};  // a stream
  EXPECT_EQ(seekTarget(video, 0, 3000.0), 75);
  EXPECT_EQ(seekTarget(video, 1000, 3000.0), 1075) << "no end to hold it";
  EXPECT_EQ(seekTarget(video, 10, -3000.0), 0);
  // At a rate of 0 a time can't be turned into frames, so the target is the frame it started from,
  // though the length is known.
  const VideoFacts noRate{0.0, 100.0, 100, {}, {}, {}};
  EXPECT_EQ(seekTarget(noRate, 40, 3000.0), 40) << "no rate, no seek";
}

}  // namespace
}  // namespace drs
