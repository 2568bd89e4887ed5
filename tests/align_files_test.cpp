// Files aligned end to end below the player: encodes that ffmpeg makes of
// one master whose frames show their index, at other sizes, depths,
// encoders and qualities.

#include <gtest/gtest.h>

#include <string>

#include "measure/align_run.h"
#include "measure/match_map.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/moving.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr int kMasterFrames = 200;

class AlignFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::MovingSpec recipe;
    recipe.frames = kMasterFrames;
    ASSERT_TRUE(fixtures::writeMovingClip(master_, recipe));
  }

  // An encode of the master: its first `skipped` frames left out, through
  // the filters and the encoder's settings given.
  std::string encode(const std::string& name, int skipped,
                     const std::string& filters, const std::string& codec) {
    const std::string path = dir_.file(name);
    const std::string chain = "select='gte(n\\," + std::to_string(skipped) +
                              ")',setpts=N/25/TB" +
                              (filters.empty() ? "" : "," + filters);
    EXPECT_TRUE(fixtures::runFfmpeg("-i " + master_ + " -vf " + chain +
                                    " -r 25 " + codec + " " + path));
    return path;
  }

  fixtures::TempDir dir_;
  std::string master_ = dir_.file("master.avi");
};

AlignResult aligned(const std::string& first, const std::string& second,
                    double windowSeconds = kDefaultAlignSeconds) {
  AlignRequest request;
  request.paths = {first, second};
  request.windowSeconds = windowSeconds;
  return alignVideos(request);
}

TEST_F(AlignFiles, LeadFoundInFramesAndSeconds) {
  const std::string plain = "-c:v libx264 -crf 18 -pix_fmt yuv420p";
  const std::string source = encode("source.mp4", 0, "", plain);
  const std::string later = encode("later.mp4", 7, "", plain);
  const AlignResult ahead = aligned(later, source);
  ASSERT_TRUE(ahead.outcome.found) << alignmentLine(ahead);
  EXPECT_EQ(ahead.outcome.found->frames, 7);
  EXPECT_EQ(
      alignmentLine(ahead).rfind("aligned: offset +7 frames (+0.280 s)", 0), 0U)
      << alignmentLine(ahead);
  const AlignResult behind = aligned(source, later);
  ASSERT_TRUE(behind.outcome.found) << alignmentLine(behind);
  EXPECT_EQ(behind.outcome.found->frames, -7);
  // Farther than the first looks from the start reach: read on to it.
  const AlignResult far = aligned(encode("far.mp4", 60, "", plain), source);
  ASSERT_TRUE(far.outcome.found) << alignmentLine(far);
  EXPECT_EQ(far.outcome.found->frames, 60);
}

TEST_F(AlignFiles, OtherSizesDepthsAndEncodersAligned) {
  struct Encodes {
    const char* firstFilters;
    const char* first;
    const char* secondFilters;
    const char* second;
  };
  const Encodes cases[] = {
      {"scale=1280:720", "-c:v libx264 -crf 20 -pix_fmt yuv420p",
       "scale=640:360",
       "-c:v libx265 -crf 30 -pix_fmt yuv420p10le -x265-params "
       "log-level=error"},
      {"", "-c:v mpeg4 -q:v 8", "scale=320:180",
       "-c:v libx264 -crf 40 -pix_fmt yuv420p10le -color_range pc"},
  };
  int made = 0;
  for (const Encodes& encodes : cases) {
    SCOPED_TRACE(encodes.second);
    const std::string tag = std::to_string(made++);
    const std::string first =
        encode("a" + tag + ".mkv", 12, encodes.firstFilters, encodes.first);
    const std::string second =
        encode("b" + tag + ".mkv", 0, encodes.secondFilters, encodes.second);
    const AlignResult result = aligned(first, second);
    ASSERT_TRUE(result.outcome.found) << alignmentLine(result);
    EXPECT_EQ(result.outcome.found->frames, 12);
  }
}

TEST_F(AlignFiles, StillAndBlackStartsRefused) {
  const std::string plain = "-c:v libx264 -crf 18 -pix_fmt yuv420p";
  fixtures::MovingSpec still;
  still.motion = fixtures::Motion::Still;
  const std::string stillMaster = dir_.file("still.avi");
  ASSERT_TRUE(fixtures::writeMovingClip(stillMaster, still));
  const std::string stillEncode = dir_.file("still.mp4");
  ASSERT_TRUE(fixtures::runFfmpeg("-i " + stillMaster + " " + plain + " " +
                                  stillEncode));
  fixtures::MovingSpec black;
  black.motion = fixtures::Motion::BlackThenMoving;
  black.frames = 250;
  black.blackFrames = 150;
  const std::string blackMaster = dir_.file("black.avi");
  ASSERT_TRUE(fixtures::writeMovingClip(blackMaster, black));
  const std::string refusal =
      "can't align: the pictures hold too little motion to tell the offset (a "
      "still or black stretch).\n";
  EXPECT_EQ(alignmentLine(aligned(stillMaster, stillEncode)), refusal);
  // Within a second either way, five seconds are read: all black.
  EXPECT_EQ(alignmentLine(aligned(blackMaster, blackMaster, 1.0)), refusal);
}

TEST_F(AlignFiles, MatchedAroundALeadADropAndARepeat) {
  const std::string first =
      encode("first.mp4", 7, "", "-c:v libx264 -crf 18 -pix_fmt yuv420p");
  // Quarter size and coarse: frame 60 dropped, then one frame near 120
  // shown twice.
  const std::string second = encode(
      "second.mp4", 0,
      "select='not(eq(n\\,60))',setpts=N/25/TB,loop=loop=1:size=1:start=119,"
      "setpts=N/25/TB,scale=320:180",
      "-c:v libx264 -crf 40 -pix_fmt yuv420p");
  AlignRequest request;
  request.paths = {first, second};
  const MatchResult match = matchVideos(request);
  ASSERT_TRUE(match.map) << alignmentLine(match.alignment);
  EXPECT_EQ(match.alignment.outcome.found->frames, 7);
  const testing::Decoded frames1 =
      testing::decodeFromStart(first, ReaderKind::Ffmpeg);
  const testing::Decoded frames2 =
      testing::decodeFromStart(second, ReaderKind::Ffmpeg);
  // Where the second's frames, read back, skip an index and repeat one.
  int repeat = -1;
  int dropped = -1;
  for (std::size_t j = 1; j < frames2.frames.size(); ++j) {
    const int before = fixtures::movingIndex(frames2.frames[j - 1]);
    const int here = fixtures::movingIndex(frames2.frames[j]);
    if (here == before) repeat = static_cast<int>(j);
    if (here == before + 2) dropped = before + 1;
  }
  ASSERT_EQ(dropped, 60);
  ASSERT_GT(repeat, 100);
  const std::vector<std::string> lines = matchLines(*match.map);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0], "second video: frame " + std::to_string(dropped - 7) +
                          " of the first dropped; frame " +
                          std::to_string(repeat) + " repeated\n");
  ASSERT_EQ(match.map->secondOfFirst.size(), frames1.frames.size());
  int paired = 0;
  for (std::size_t k = 0; k < frames1.frames.size(); ++k) {
    const FrameIndex j = match.map->secondOfFirst[k];
    const int shown = fixtures::movingIndex(frames1.frames[k]);
    ASSERT_EQ(shown, static_cast<int>(k) + 7);
    if (j == kIndexUnknown) {
      EXPECT_EQ(shown, 60) << "only the dropped frame has no pair";
      continue;
    }
    ASSERT_LT(j, static_cast<FrameIndex>(frames2.frames.size()));
    EXPECT_EQ(
        fixtures::movingIndex(frames2.frames[static_cast<std::size_t>(j)]),
        shown)
        << "pair of first's " << k;
    ++paired;
  }
  EXPECT_EQ(paired, kMasterFrames - 7 - 1);
}

// A picture that moves little from frame to frame, under grain: the pairs
// one frame wrong cost little more than the right ones, and a drop with a
// repeat 40 frames later must still be told from no change at all.
TEST_F(AlignFiles, MatchedWhereThePictureMovesLittle) {
  const std::string first = dir_.file("slow.mp4");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=640x360:rate=25,noise=alls=8:allf=t "
      "-frames:v 250 -c:v libx264 -crf 18 -pix_fmt yuv420p " +
      first));
  // The second from the first's frame 7 on, its frame 40 dropped and its
  // frame 80 shown twice, at a quarter of the size and coarse.
  const std::string second = dir_.file("slow-second.mp4");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + first +
      " -vf select='gte(n\\,7)*not(eq(n\\,40))',setpts=N/25/TB,"
      "loop=loop=1:size=1:start=72,setpts=N/25/TB,scale=160:90"
      " -c:v libx264 -crf 40 -pix_fmt yuv420p " +
      second));
  AlignRequest request;
  request.paths = {first, second};
  const MatchResult match = matchVideos(request);
  ASSERT_TRUE(match.map) << alignmentLine(match.alignment);
  EXPECT_EQ(match.alignment.outcome.found->frames, -7);
  // The first's frame 80 is the second's 72 (7 on, one dropped before it),
  // and its copy the second's 73. Where grain moves the picture more than
  // its motion does, the coarse copy is told from its neighbour within a
  // frame.
  const std::vector<MatchEvent>& events = match.map->events;
  ASSERT_EQ(events.size(), 2U) << matchLines(*match.map)[0];
  EXPECT_EQ(events[0].kind, MatchEventKind::Dropped);
  EXPECT_EQ(events[0].video, 1U);
  EXPECT_EQ(events[0].frame, 40);
  EXPECT_EQ(events[1].kind, MatchEventKind::Repeated);
  EXPECT_EQ(events[1].video, 1U);
  EXPECT_NEAR(static_cast<double>(events[1].frame), 73.0, 1.0);
}

}  // namespace
}  // namespace drs
