/*
 * Checks which frame of the second video goes with a frame of the first, by number, by time or by
 * a match, and what is said of a drop or a repeat. One hand-made match, with one frame dropped and
 * one repeated, serves the lookup, the notes and a batch run over real clips built to fit it. The
 * lookup is asked both directly and through the player's state, so the window and the measures
 * can't drift apart. The last test builds a smaller match of its own and reads the player's label.
 */
#include "measure/pairing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/startup.h"
#include "player/intent.h"
#include "player/measures.h"
#include "player/state.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr int kMatchedFrames = 48;
constexpr FrameIndex kDropped = 33;   // of the first, not in the second
constexpr FrameIndex kRepeated = 40;  // of the second, the one before again

// A video whose frames come at a steady rate, told by its times as the
// file's index of times tells them, up to its last frame.
VideoTimes steady(double fps, FrameIndex frames) {
  VideoTimes times;
  times.framesPerSecond = fps;
  times.msFromFirst = [fps, frames](FrameIndex index) -> std::optional<double> {
    // Past either end there is no time, while shownAt below answers for any time without checking
    // the range.
    if (index < 0 || index >= frames) return std::nullopt;
    return static_cast<double>(index) * 1000.0 / fps;
  };
  times.shownAt = [fps](double ms) -> std::optional<FrameIndex> {
    // The small addition keeps a time right on a frame's start from falling to the frame before
    // through rounding: 2000 ms at 30 fps is frame 60, even if the product comes out a hair under
    // 60.
    return static_cast<FrameIndex>(std::floor(ms * fps / 1000.0 + 1e-6));
  };
  return times;
}

// The second with frame 33 of the first dropped, and its own frame 40
// showing frame 39's picture again (frame 40 of the first).
std::shared_ptr<const MatchMap> droppedAndRepeated() {
  auto map = std::make_shared<MatchMap>();
  for (FrameIndex first = 0; first < kMatchedFrames; ++first) {
    FrameIndex second = first;
    if (first == kDropped) second = kIndexUnknown;
    // From the drop to the repeat the second runs one frame behind: 34 goes with 33 and 40 with
    // 39. The repeat makes up for the drop, so 41 goes with 41 again, and the second's frame 40 is
    // no one's match.
    if (first > kDropped && first <= kRepeated) second = first - 1;
    map->secondOfFirst.push_back(second);
  }
  map->events = {{1, MatchEventKind::Dropped, kDropped, kDropped},
                 {1, MatchEventKind::Repeated, kRepeated, kRepeated}};
  return map;
}

struct PairCase {
  const char* name;
  PairBy by;
  FrameIndex offset;
  FrameIndex first;
  FrameIndex second;  // kIndexUnknown: none
};

// GoogleTest finds this by the type's namespace and prints the case's name in a failure instead of
// its bytes.
void PrintTo(const PairCase& pair, std::ostream* out) { *out << pair.name; }

class PairOfFirst : public ::testing::TestWithParam<PairCase> {};

// 25 fps against 30 fps: the one answer, and the window's pairing, which
// asks it, alike; where the match gives none, the window shows the
// second's frame matched last.
TEST_P(PairOfFirst, IsTheSameForTheWindowAndTheMeasures) {
  const PairCase& pair = GetParam();
  // Both last four seconds, so the cases paired by time stay within either video.
  const PairTimes times{steady(25.0, 100), steady(30.0, 120)};
  const Pairing pairing{pair.by, pair.offset, droppedAndRepeated()};
  EXPECT_EQ(secondOfFirst(pairing, times, pair.first), pair.second);

  // The window's side gets the same pairing and the same times, so a difference can only come from
  // how it asks.
  Intent intent;
  intent.pairBy = pair.by;
  intent.offset = pair.offset;
  intent.matches = pairing.matches;
  Facts facts;
  for (std::size_t video = 0; video < kVideos; ++video) {
    facts[video].framesPerSecond = times[video].framesPerSecond;
    facts[video].msFromFirst = times[video].msFromFirst;
    facts[video].shownAt = times[video].shownAt;
  }
  // One frame back is enough here: the dropped frame 33 falls back to 32's match, and frame 48,
  // past the match, to 47's.
  const FrameIndex shown = pair.second != kIndexUnknown
                               ? pair.second
                               : secondOfFirst(pairing, times, pair.first - 1);
  EXPECT_EQ(pairedSecond(intent, facts, pair.first), shown);
  // A frame's pair number must lead back to that frame, also where the offset of -9 puts frame 7
  // before the second's start.
  EXPECT_EQ(firstOfPair(pairing, pairOfFirst(pairing, pair.first)), pair.first);
}

// By time, frame 51 at 25 fps stands at 2040 ms, where 30 fps has come to 61.2, so 61 is shown.
// The offset is added afterwards in the second's frames: frame 5 at 200 ms gives 6, less 1 is 5.
// By number, 7 - 9 = -2 is held at 0. Matched, 34 gives 33, and an offset of 1 makes it 34.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PairOfFirst,
    ::testing::Values(
        PairCase{"ByNumber", PairBy::Number, 0, 7, 7},
        PairCase{"ByNumberSecondAhead", PairBy::Number, 3, 7, 10},
        PairCase{"ByNumberFirstAhead", PairBy::Number, -2, 7, 5},
        PairCase{"ByNumberHeldAtTheSecondsFirst", PairBy::Number, -9, 7, 0},
        PairCase{"ByTimeSamePicture", PairBy::Time, 0, 50, 60},
        PairCase{"ByTimeTheLastComeBy", PairBy::Time, 0, 51, 61},
        PairCase{"ByTimeFirstFrames", PairBy::Time, 0, 0, 0},
        PairCase{"ByTimeSecondAhead", PairBy::Time, 2, 50, 62},
        PairCase{"ByTimeFirstAhead", PairBy::Time, -1, 5, 5},
        PairCase{"Matched", PairBy::Matched, 0, 10, 10},
        PairCase{"MatchedAfterTheDrop", PairBy::Matched, 0, 34, 33},
        PairCase{"MatchedDropped", PairBy::Matched, 0, kDropped, kIndexUnknown},
        PairCase{"MatchedPastTheRepeat", PairBy::Matched, 0, 42, 42},
        PairCase{"MatchedWithAnOffset", PairBy::Matched, 1, 34, 34},
        PairCase{"MatchedPastTheMatch", PairBy::Matched, 0, kMatchedFrames,
                 kIndexUnknown}),
    [](const ::testing::TestParamInfo<PairCase>& info) {
      return std::string(info.param.name);
    });

TEST(PairNote, TellsTheMatchsEventsOfTheRowAlone) {
  const Pairing matched{PairBy::Matched, 0, droppedAndRepeated()};
  EXPECT_EQ(pairNote(matched, kDropped),
            "second dropped frame 33 of the first");
  EXPECT_EQ(pairNote(matched, kRepeated), "second repeats frame 40");
  // The frame after the drop is paired one behind, but the event is not its own.
  EXPECT_EQ(pairNote(matched, kDropped + 1), "");
  // The same match with its events is still handed in; only the way of pairing differs.
  const Pairing byTime{PairBy::Time, 0, droppedAndRepeated()};
  EXPECT_EQ(pairNote(byTime, kDropped), "") << "only matched pairs are noted";
}

// A closing newline adds no empty line, so the last entry is the file's last row. A file that does
// not open gives an empty list, which the row count then catches.
std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Matched, the rows follow the match: the same picture in every row, the
// dropped frame's row without a second and noted, the repeat noted, in
// CSV and JSON alike.
TEST(MatchedRows, FollowTheMatchAndNoteItsEvents) {
  fixtures::TempDir dir;
  const std::string first = dir.file("first.mkv");
  const std::string second = dir.file("second.mkv");
  // FFV1 is lossless, so frames with the same picture compare as identical and their PSNR is
  // infinite.
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v " +
      std::to_string(kMatchedFrames) + " -pix_fmt yuv420p -c:v ffv1 " + first));
  // The select takes one frame out and the loop puts one in, so the second has 48 frames again.
  // The setpts numbers the times afresh without gaps, or -r 25 could fill or drop frames of its
  // own and the clip would no longer fit the match.
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + first + " -vf \"select='not(eq(n," + std::to_string(kDropped) +
      "))',loop=loop=1:size=1:start=" + std::to_string(kRepeated) +
      ",setpts=N/(25*TB)\" -r 25 -pix_fmt yuv420p -c:v ffv1 " + second));
  BatchRequest request;
  request.first = first;
  request.second = second;
  request.output = dir.file("matched.csv");
  request.pairBy = PairBy::Matched;
  // The match is given ready made, so the rows are tested apart from the finding of a match; it
  // must describe the two clips above.
  request.matches = droppedAndRepeated();
  std::ostringstream console;
  ASSERT_EQ(runBatch(request, console), kExitOk) << console.str();
  const std::vector<std::string> csv = readLines(request.output);
  // A header, a row for each of the first's 48 frames and the mean; frame n's row is therefore at
  // n + 1.
  ASSERT_EQ(csv.size(), static_cast<std::size_t>(kMatchedFrames + 2));
  EXPECT_EQ(csv[0], std::string(kMetricsHeader) + ",note");
  // The time is 33 / 25 = 1.320 s; the second's frame, its time and the five figures stay empty,
  // which keeps the note in its column.
  EXPECT_EQ(csv[kDropped + 1],
            "33,1.320,,,,,,,,second dropped frame 33 of the first");
  EXPECT_EQ(csv[kDropped + 2], "34,1.360,33,1.320,inf,inf,inf,inf,1.000000,");
  EXPECT_EQ(csv[kRepeated + 1],
            "40,1.600,39,1.560,inf,inf,inf,inf,1.000000,second repeats frame "
            "40");
  // The row without a second is left out of the mean: counted as zero, it would pull the last
  // figure down to 47 / 48, about 0.979.
  EXPECT_EQ(csv.back(), "mean,,,,inf,inf,inf,inf,1.000000,");
  // FFmpeg's own psnr filter compares the first's frame 34 with the second's 33, to show that the
  // clips really hold the same picture there. Both times are set to zero so that the filter pairs
  // the two, and 2>&1 catches its summary, which goes to standard error.
  const std::string tools = fixtures::commandOutput(
      "ffmpeg -nostdin -hide_banner -i " + first + " -i " + second +
      " -lavfi \"[0:v]trim=start_frame=34:end_frame=35,setpts=PTS-STARTPTS[a];"
      "[1:v]trim=start_frame=33:end_frame=34,setpts=PTS-STARTPTS[b];[a][b]"
      "psnr\" -f null - 2>&1");
  EXPECT_NE(tools.find("average:inf"), std::string::npos) << tools;

  // Only the output's name changes; its extension picks the format.
  request.output = dir.file("matched.json");
  ASSERT_EQ(runBatch(request, console), kExitOk) << console.str();
  std::ostringstream json;
  json << std::ifstream(request.output).rdbuf();
  // What CSV leaves empty is null here, so the fields are present in this row too.
  EXPECT_NE(json.str().find("{\"first_frame\":33,\"first_time_s\":1.320,"
                            "\"second_frame\":null,\"second_time_s\":null,"
                            "\"psnr_y\":null"),
            std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find("\"note\":\"second dropped frame 33 of the "
                            "first\"}"),
            std::string::npos);
}

}  // namespace
}  // namespace drs

namespace drs {
namespace {

// The label of the pair the match found a drop or a repeat at says so,
// and no other pair's does.
TEST(MatchedLabel, ThePairConcernedSaysWhatTheMatchFound) {
  auto map = std::make_shared<MatchMap>();
  // Frame 3 has no match, and frames 5 and 6 share the second's frame 4, which is the repeat.
  map->secondOfFirst = {0, 1, 2, kIndexUnknown, 3, 4, 4};
  // The repeat's two numbers differ here, unlike in the longer match above: the label is expected
  // at frame 6 and names frame 5.
  map->events = {{1, MatchEventKind::Dropped, 3, 3},
                 {1, MatchEventKind::Repeated, 5, 6}};
  PlayerState state;
  state.intent.pairBy = PairBy::Matched;
  state.intent.matches = map;
  const std::vector<std::pair<FrameIndex, std::string>> cases = {
      {3, "match: second dropped frame 3 of the first"},
      {6, "match: second repeats frame 5"},
      {2, ""},
      {4, ""}};
  for (const auto& [shown, note] : cases) {
    // Only the first's shown frame is set; the label's note is looked up by that alone.
    state.videos[0].shown = shown;
    const std::string line = metricsLine(state);
    // An empty note needs its own check, since searching for an empty string succeeds in any line.
    if (note.empty())
      EXPECT_EQ(line.find("match:"), std::string::npos) << line;
    else
      EXPECT_NE(line.find(note), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace drs
