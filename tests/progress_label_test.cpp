// A long wait's progress on the label, with the scripted screen and its
// clock: the time is the script's, passed in, never waited for.
#include "player/progress_label.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "player/loop.h"
#include "present/labels.h"
#include "reel/frame_times.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

using testing::kNoKey;
using testing::kSpace;

class ProgressLabel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::writeClip(
        first, {{160, 120}, 10, 25.0, fixtures::kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        second, {{160, 120}, 10, 25.0, fixtures::kSecondReel}));
  }
  // Paused on the first pair, with the labels on or off.
  void pausedWithLabels(bool labels) {
    script.keys = {kSpace};
    if (labels) script.keys.push_back('i');
    ASSERT_TRUE(testing::openPlayer(state, script, first, second));
    runPlayer(state);
  }
  // The band's words, one blank between each.
  std::string band() const {
    std::string text;
    for (const BandLine& line : state.picture.band.lines) {
      std::istringstream words(line.text);
      std::string word;
      while (words >> word) text += word + " ";
    }
    return text;
  }
  bool bandSays(const std::string& words) const {
    return band().find(words) != std::string::npos;
  }

  fixtures::TempDir dir;
  std::string first = dir.file("first.avi");
  std::string second = dir.file("second.avi");
  testing::Script script;
  PlayerState state;
};

// An index wait's reports: nothing on the label for the first 300 ms of
// the task, then its word and share, drawn again with each report, and
// gone at its end; a new task starts its own 300 ms.
TEST_F(ProgressLabel, ALongIndexWaitShowsOnTheLabelOnceItHasLasted) {
  pausedWithLabels(true);
  const std::size_t pictures = script.shown.size();
  script.nowMs = 1000.0;
  state.waitProgress({kIndexingTask, 0.1});
  script.nowMs = 1299.0;
  state.waitProgress({kIndexingTask, 0.2});
  EXPECT_EQ(script.shown.size(), pictures) << "a short wait passes unseen";
  EXPECT_FALSE(bandSays("Indexing"));

  script.nowMs = 1300.0;
  state.waitProgress({kIndexingTask, 0.4});
  ASSERT_EQ(script.shown.size(), pictures + 1) << "drawn at once";
  EXPECT_TRUE(bandSays("Indexing... 40 %")) << band();
  EXPECT_EQ(script.shown.back().rows,
            state.picture.display.rows + state.picture.bandRows)
      << "on the band below the picture";
  state.waitProgress({kIndexingTask, 0.7});
  EXPECT_EQ(script.shown.size(), pictures + 2) << "drawn again as it moves";
  EXPECT_TRUE(bandSays("Indexing... 70 %")) << band();

  script.nowMs = 1400.0;
  state.waitProgress({"Aligning", 0.1});
  EXPECT_FALSE(bandSays("Indexing")) << "the old task's line taken away";
  EXPECT_FALSE(bandSays("Aligning")) << "the new one not yet";
  script.nowMs = 1700.0;
  state.waitProgress({"Aligning", 0.5});
  EXPECT_TRUE(bandSays("Aligning... 50 %")) << band();

  const std::size_t before = script.shown.size();
  state.waitProgress({"Aligning", 1.0});
  EXPECT_EQ(script.shown.size(), before + 1) << "drawn without it";
  EXPECT_FALSE(bandSays("Aligning")) << band();
  EXPECT_FALSE(state.progress);
}

// With the labels off, the wait's line stands over the picture's corner
// and leaves the rest of it as it was.
TEST_F(ProgressLabel, WithTheLabelsOffItStandsOverTheCorner) {
  pausedWithLabels(false);
  const cv::Mat plain = script.shown.back().clone();
  state.waitProgress({kIndexingTask, 0.1});
  script.nowMs += kProgressShownAfterMs;
  state.waitProgress({kIndexingTask, 0.5});
  const cv::Mat noted = script.shown.back();
  ASSERT_EQ(noted.size(), plain.size()) << "no band: the window keeps its size";
  const cv::Rect corner(0, 0, 60, 16);
  EXPECT_GT(cv::norm(noted(corner), plain(corner), cv::NORM_INF), 0.0);
  const cv::Rect below(0, 40, plain.cols, plain.rows - 40);
  EXPECT_EQ(cv::norm(noted(below), plain(below), cv::NORM_INF), 0.0);
}

// A wait that another part holds in the state wakes the loop's one wait
// within a tenth of a second, without a key, and shows once it has
// lasted.
TEST_F(ProgressLabel, TheLoopsWaitIsWokenToDrawAWaitUnderWay) {
  pausedWithLabels(true);
  state.progress = Progress{"Aligning", 0.4};
  script.waits.clear();
  script.keys = {kNoKey, kNoKey, kNoKey, kNoKey, kNoKey};
  runPlayer(state);
  ASSERT_GE(script.waits.size(), 5U);
  for (std::size_t wait = 0; wait < 5; ++wait) {
    EXPECT_GT(script.waits[wait], 0) << "a wait with a limit";
    EXPECT_LE(script.waits[wait], kProgressRedrawMs);
  }
  EXPECT_TRUE(bandSays("Aligning... 40 %")) << band();
}

}  // namespace
}  // namespace drs
