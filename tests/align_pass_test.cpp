// The background alignment: a start drops the run before it, a cancel
// drops the run under way, and what is found comes once.

#include "measure/align_pass.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/files.h"
#include "tests/fixtures/moving.h"
#include "tests/fixtures/tempdir.h"
#include "tests/wait_until.h"

namespace drs {
namespace {

class AlignPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::MovingSpec recipe;
    recipe.size = {320, 180};
    recipe.frames = 150;
    ASSERT_TRUE(fixtures::writeMovingClip(master_, recipe));
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-i " + master_ + " -vf select='gte(n\\,5)',setpts=N/25/TB -r 25 " +
        "-c:v libx264 -crf 25 -pix_fmt yuv420p " + later_));
  }
  AlignRequest request(FrameIndex offset) const {
    AlignRequest asked;
    asked.paths = {later_, master_};
    asked.about = 60;
    asked.offset = offset;
    asked.windowSeconds = 1.0;
    return asked;
  }
  std::optional<AlignResult> awaitResult(AlignPass& pass) {
    std::optional<AlignResult> result;
    EXPECT_TRUE(testing::waitUntil([&] {
      result = pass.takeResult();
      return result.has_value();
    }));
    return result;
  }

  fixtures::TempDir dir_;
  std::string master_ = dir_.file("master.avi");
  std::string later_ = dir_.file("later.mp4");
};

TEST_F(AlignPassTest, TheLatestStartIsTheOneFoundAndOnlyOnce) {
  AlignPass pass;
  pass.start(request(40));  // nothing near: its outcome would be a refusal
  pass.start(request(3));
  EXPECT_TRUE(pass.running());
  EXPECT_EQ(pass.startedAt(), 3);
  const std::optional<AlignResult> result = awaitResult(pass);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->outcome.found) << alignmentLine(*result);
  EXPECT_EQ(result->outcome.found->frames, 5);
  EXPECT_FALSE(pass.running());
  EXPECT_FALSE(pass.takeResult());
  EXPECT_FALSE(pass.progress());
}

TEST_F(AlignPassTest, ACancelledRunFindsNothing) {
  AlignPass pass;
  pass.start(request(0));
  pass.cancel();
  EXPECT_FALSE(pass.running());
  EXPECT_FALSE(pass.progress());
  // A run started after it is found as any other.
  pass.start(request(0));
  const std::optional<AlignResult> result = awaitResult(pass);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome.found->frames, 5);
}

}  // namespace
}  // namespace drs
