// A storm of keys with a fixed seed: seeks, steps, speeds, Home, End,
// pauses and the offset, some pressed while the frames of the keys before
// them are still on their way. After every event the picture shown must
// be the pair the state names, and the pair wanted the pair its pairing
// gives, whatever the videos' rates and lengths.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "player/loop.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"
#include "tests/wait_until.h"

namespace drs {
namespace {

using testing::early;
using testing::kLeftArrow;
using testing::kNoKey;
using testing::kRightArrow;
using testing::kSpace;
using testing::ShownPair;

constexpr int kHome = 0xFF50;
constexpr int kEnd = 0xFF57;
constexpr int kStormKeys = 3000;
constexpr std::uint32_t kSeed = 20270103;
// Room for what a seek of 3 s moves at the fastest rate here, and less
// than the index cells count up to.
constexpr int kLongFrames = 150;
constexpr int kShortFrames = 110;
const cv::Size kSize(64, 48);
// How long the pass over each file's packets may take to tell its length.
constexpr std::chrono::seconds kLengthDeadline{20};
constexpr double kBeyondAnyClipMs = 1e9;

struct Pairing {
  const char* name;
  double firstRate;
  double secondRate;
  bool byTime;
};

void PrintTo(const Pairing& pairing, std::ostream* out) {
  *out << pairing.name;
}

// The keys, drawn once from the seed: the arrows and the deadline most
// often, the rest now and then, and one key in four pressed early.
std::vector<int> stormKeys() {
  std::mt19937 random(kSeed);
  const std::vector<int> choices = {
      kNoKey,     kNoKey,      kNoKey,     kNoKey, kLeftArrow, kRightArrow,
      kLeftArrow, kRightArrow, kSpace,     kSpace, 'c',        'c',
      'z',        'x',         kHome,      kEnd,   '[',        ']',
      '0',        kRightArrow, kRightArrow};
  std::vector<int> keys;
  keys.reserve(kStormKeys);
  for (int key = 0; key < kStormKeys; ++key) {
    const int chosen = choices[random() % choices.size()];
    keys.push_back(chosen >= 0 && random() % 4 == 0 ? early(chosen) : chosen);
  }
  return keys;
}

class Storm : public ::testing::TestWithParam<Pairing> {
 protected:
  void SetUp() override {
    const Pairing& pairing = GetParam();
    ASSERT_TRUE(fixtures::writeClip(
        first, {kSize, kLongFrames, pairing.firstRate, fixtures::kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        second,
        {kSize, kShortFrames, pairing.secondRate, fixtures::kSecondReel}));
  }

  // Both lengths known before the first key, so that what the keys know
  // of the videos is the same on every run: the pass over each file's
  // packets tells it once it has read them all.
  void awaitLengths() {
    for (VideoState& video : state.videos) {
      ASSERT_TRUE(video.reel.frameByTime(0, kBeyondAnyClipMs));
      ASSERT_TRUE(testing::waitUntil(
          [&] { return video.reel.counters().length >= 0; }, kLengthDeadline))
          << "the length was told";
    }
  }

  void expectPairsHold(std::size_t event) {
    const Intent& intent = state.intent;
    const Facts facts = factsOf(state);
    if (!isRewound(intent)) {
      ASSERT_EQ(intent.want[1], pairedSecond(intent, facts, intent.want[0]))
          << "event " << event << ": the pair wanted, first at "
          << intent.want[0] << ", offset " << intent.offset;
    }
    if (script.shown.size() == pictures) return;
    pictures = script.shown.size();
    const ShownPair named{static_cast<int>(state.videos[0].shown),
                          static_cast<int>(state.videos[1].shown)};
    ASSERT_EQ(testing::shownPair(script.shown.back()), named)
        << "event " << event;
    // Rewound, the last pair stays on screen as it was paired.
    if (isRewound(intent)) return;
    ASSERT_EQ(named.second, pairedSecond(intent, facts, named.first))
        << "event " << event << ": the pair on screen, offset " << intent.offset
        << ", wanted " << intent.want[0] << ", " << intent.want[1] << ", "
        << script.keys.size() << " keys left";
  }

  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
  testing::Script script;
  PlayerState state;
  std::size_t pictures = 0;
};

TEST_P(Storm, EveryPairShownIsThePairTheStateNames) {
  const std::vector<int> keys = stormKeys();
  script.keys.assign(keys.begin(), keys.end());
  ASSERT_TRUE(testing::openPlayer(state, script, first, second));
  state.intent.pairBy = GetParam().byTime ? PairBy::Time : PairBy::Number;
  ASSERT_NO_FATAL_FAILURE(awaitLengths());
  std::size_t event = 0;
  while (runOneEvent(state)) {
    ASSERT_NO_FATAL_FAILURE(expectPairsHold(event));
    ++event;
  }
  EXPECT_GE(event, keys.size()) << "every key was carried out";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Storm,
    ::testing::Values(Pairing{"SameRateByNumber", 25.0, 25.0, false},
                      Pairing{"OtherRatesByNumber", 25.0, 30.0, false},
                      Pairing{"FasterFirstByNumber", 30.0, 25.0, false},
                      Pairing{"OtherRatesByTime", 25.0, 30.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drs
