// The offset and the frame-by-frame match, on signatures made up here and
// on encodes that ffmpeg makes of one master whose frames show their index.

#include "measure/alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "measure/align_run.h"
#include "measure/matching.h"
#include "player/intent.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/moving.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// Each made-up run carries this same rate, so two runs differ only in which source frames they
// show.
constexpr double kFps = 25.0;

// A run of signatures that each differ at random: frame `index` of a
// made-up source, the same in every run that shows it.
Signature madeUp(int index) {
  // The seed depends on the index alone, so frame 60 gets identical cells in both runs of a pair,
  // while its neighbours get unrelated ones. Tests rely on this to know which frames match.
  cv::RNG cells(static_cast<std::uint64_t>(index) * 31 + 7);
  Signature signature{};
  for (float& cell : signature)
    cell = static_cast<float>(cells.uniform(0.0, 1.0));
  return signature;
}

// The list is the run's content in order: position k holds the signature of source frame
// `sourceFrames[k]`, so a gap in the numbers plays a drop and a doubled number a repeat.
SignatureRun runOf(const std::vector<int>& sourceFrames) {
  SignatureRun run;
  run.framesPerSecond = kFps;
  for (const int index : sourceFrames) run.frames.push_back(madeUp(index));
  return run;
}

std::vector<int> sourceFrom(int first, int count) {
  std::vector<int> frames;
  for (int index = first; index < first + count; ++index)
    frames.push_back(index);
  return frames;
}

TEST(FindOffset, FoundExactlyEitherWay) {
  for (const int lead : {7, -12, 0, 40}) {
    SCOPED_TRACE(lead);
    // The second's frame k + lead shows the first's frame k.
    const SignatureRun first = runOf(sourceFrom(std::max(0, lead), 200));
    // Only one of the two runs starts late. With lead 7 the first shows source 7 to 206 and the
    // second 0 to 199, so the first's frame 0 matches the second's frame 7. With lead -12 it is
    // the second that starts at 12.
    const SignatureRun second = runOf(sourceFrom(std::max(0, -lead), 200));
    const OffsetOutcome outcome = findOffset(first, second, {0, 50});
    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.found->frames, lead);
    // Matching frames hold identical cells, so near certainty can be asked for.
    EXPECT_GT(outcome.found->confidence, 0.99);
  }
}

TEST(FindOffset, SearchedAboutTheCentreOnly) {
  const SignatureRun first = runOf(sourceFrom(30, 100));
  const SignatureRun second = runOf(sourceFrom(0, 200));
  // The true lead is 30: within 10 of the centre 25, but out of reach from the centre 0, where no
  // offset tried lines the runs up.
  EXPECT_EQ(findOffset(first, second, {25, 10}).found->frames, 30);
  EXPECT_EQ(findOffset(first, second, {0, 10}).failure,
            AlignFailure::NoClearMatch);
}

TEST(FindOffset, StillPicturesRefused) {
  // One signature a hundred times over fits itself equally well at any shift, so no offset can be
  // told from another.
  const SignatureRun still = runOf(std::vector<int>(100, 3));
  EXPECT_EQ(findOffset(still, still, {0, 20}).failure,
            AlignFailure::TooLittleMotion);
  EXPECT_EQ(findOffset(runOf({1, 2}), runOf({1, 2}), {0, 1}).failure,
            AlignFailure::TooShort);
}

struct MatchCase {
  const char* name;
  std::vector<int> first;
  std::vector<int> second;
  FrameIndex offset;
  std::vector<MatchEvent> events;
};

// Takes its own copy, so the caller's list stays whole. Frames after `at` move down one:
// without(source, 60) holds source 61 at position 60.
std::vector<int> without(std::vector<int> frames, int at) {
  frames.erase(frames.begin() + at);
  return frames;
}

// The copy lands at `at` and shows what position `at - 1` shows, so `at` must be at least 1.
std::vector<int> repeating(std::vector<int> frames, int at) {
  frames.insert(frames.begin() + at, frames[static_cast<std::size_t>(at - 1)]);
  return frames;
}

TEST(Matching, DropsAndRepeatsInEitherVideo) {
  const std::vector<int> source = sourceFrom(0, 150);
  // A dropped frame is numbered in the video that still has it, a repeated one in the video that
  // shows it twice. In the last case source 60 is the first's frame 53, as that run starts at 7;
  // the second's position 120 repeats source 120, which is the first's frame 113.
  const std::vector<MatchCase> cases = {
      {"none", source, source, 0, {}},
      {"second drops",
       source,
       without(source, 60),
       0,
       {{1, MatchEventKind::Dropped, 60, 60}}},
      {"second repeats",
       source,
       repeating(source, 80),
       0,
       {{1, MatchEventKind::Repeated, 80, 79}}},
      {"first drops",
       without(source, 50),
       source,
       0,
       {{0, MatchEventKind::Dropped, 50, 50}}},
      {"first repeats",
       repeating(source, 90),
       source,
       0,
       {{0, MatchEventKind::Repeated, 90, 90}}},
      {"lead, a drop and a repeat",
       sourceFrom(7, 140),
       repeating(without(source, 60), 120),
       7,
       {{1, MatchEventKind::Dropped, 53, 53},
        {1, MatchEventKind::Repeated, 120, 113}}},
  };
  for (const MatchCase& test : cases) {
    SCOPED_TRACE(test.name);
    const MatchMap map =
        matchFrames(runOf(test.first), runOf(test.second), test.offset);
    // Stops here on a mismatch, since the loop below indexes both lists by one counter.
    ASSERT_EQ(map.events.size(), test.events.size());
    for (std::size_t at = 0; at < map.events.size(); ++at) {
      EXPECT_EQ(map.events[at].video, test.events[at].video);
      EXPECT_EQ(map.events[at].kind, test.events[at].kind);
      EXPECT_EQ(map.events[at].frame, test.events[at].frame);
      EXPECT_EQ(map.events[at].pair, test.events[at].pair);
    }
    // Every pair shows the same source frame; a frame without a pair is
    // one the second lacks.
    ASSERT_EQ(map.secondOfFirst.size(), test.first.size());
    for (std::size_t k = 0; k < test.first.size(); ++k) {
      const FrameIndex j = map.secondOfFirst[k];
      if (j == kIndexUnknown) continue;
      EXPECT_EQ(test.second[static_cast<std::size_t>(j)], test.first[k]) << k;
    }
  }
}

}  // namespace
}  // namespace drs

namespace drs {
namespace {

TEST(MatchedPairing, TheWindowShowsTheMapsPairs) {
  auto map = std::make_shared<MatchMap>();
  // The second 2 ahead; it dropped the first's frame 3.
  map->secondOfFirst = {2, 3, 4, kIndexUnknown, 5, 6};
  Intent intent;
  intent.pairBy = PairBy::Matched;
  intent.matches = map;
  const Facts facts{};
  // Frame 3 has no pair of its own and is expected to keep 4, the pair of frame 2 before it.
  const std::vector<std::pair<FrameIndex, FrameIndex>> pairs = {
      {0, 2}, {2, 4}, {3, 4}, {4, 5}, {5, 6}};
  for (const auto& [first, second] : pairs)
    EXPECT_EQ(pairedSecond(intent, facts, first), second) << first;
  // ] moves every pair on from the map's by a frame.
  intent.offset = 1;
  // The 4 shown for frame 3 above, plus the offset of 1.
  EXPECT_EQ(pairedSecond(intent, facts, 3), 5);
}

TEST(AlignOption, TheWindowIsSecondsAboveZero) {
  // The text is what follows the option's name, equals sign included: none at all gives the
  // default, while a number without the sign, trailing letters or too large a figure gives
  // nothing.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"", kDefaultAlignSeconds},
      {"=5", 5.0},
      {"=0.5", 0.5},
      {"=0", std::nullopt},
      {"=-3", std::nullopt},
      {"=soon", std::nullopt},
      {"5", std::nullopt},
      {"=5s", std::nullopt},
      {"=99999", std::nullopt},
  };
  for (const auto& [text, seconds] : cases)
    EXPECT_EQ(parseAlignWindow(text), seconds) << text;
}

}  // namespace
}  // namespace drs
