// The alignment in the real program: o in a real window, --align and
// --pair=matched on the console, on encodes that ffmpeg makes of masters
// whose frames show their index in the colour of their reel.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/moving.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

constexpr int kExitFailureStatus = 255;
// Long enough for the tests that wait until an index above 100 or 130 is on screen.
constexpr int kMasterFrames = 200;
// At 25 frames a second this is 0.360 s. The messages expected below spell out +9, +0.360 and 60 -
// 9 = 51 as text, so they change with it.
constexpr int kLead = 9;

// The clips are made once for the suite and only read by the tests. The directory comes first
// because every path is built from it, and the masters come before the encodes cut from them.
class AlignEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fixtures::TempDir;
    for (const int reel : {fixtures::kFirstReel, fixtures::kSecondReel}) {
      fixtures::MovingSpec recipe;
      recipe.size = {320, 180};
      recipe.frames = kMasterFrames;
      recipe.reel = reel;
      ASSERT_TRUE(fixtures::writeMovingClip(master(reel), recipe));
    }
    // The first starts kLead frames into the master.
    encode(fixtures::kFirstReel, "later.mp4",
           "select='gte(n\\," + std::to_string(kLead) + ")',setpts=N/25/TB");
    // The null filter passes every picture through, so frame n of this clip shows index n.
    encode(fixtures::kSecondReel, "source.mp4", "null");
    // Frame 60 dropped, and one frame near 120 shown twice.
    encode(fixtures::kSecondReel, "uneven.mp4",
           "select='not(eq(n\\,60))',setpts=N/25/TB,"
           "loop=loop=1:size=1:start=119,setpts=N/25/TB,scale=160:90");
    // A clip without motion gives the alignment nothing to hold on to; the refusal test passes it
    // as both videos.
    fixtures::MovingSpec still;
    still.size = {320, 180};
    still.motion = fixtures::Motion::Still;
    ASSERT_TRUE(fixtures::writeMovingClip(clip("still.avi"), still));
  }
  static void TearDownTestSuite() { delete dir; }
  // Skipping here keeps the test's body from running, so no session is started without a display.
  void SetUp() override {
    if (!haveDisplay())
      GTEST_SKIP() << "needs an X display with xdotool and import";
  }
  static std::string clip(const std::string& name) { return dir->file(name); }
  static std::string master(int reel) {
    return clip("master" + std::to_string(reel) + ".avi");
  }
  // With -r 25 ffmpeg repeats frames to fill gaps in their times, which is why the filters that
  // select frames renumber the times with setpts. The coding is lossy, so the two encodes never
  // offer the alignment exact copies of the masters' pixels.
  static void encode(int reel, const std::string& name,
                     const std::string& filters) {
    ASSERT_TRUE(fixtures::runFfmpeg("-i " + master(reel) + " -vf " + filters +
                                    " -r 25 -c:v libx264 -crf 30 -pix_fmt "
                                    "yuv420p " +
                                    clip(name)));
  }

  static fixtures::TempDir* dir;
};
fixtures::TempDir* AlignEndToEnd::dir = nullptr;

// The index each video's band shows in a capture; -1 where it does not
// read.
std::pair<int, int> shownPair(const cv::Mat& shot) {
  return {fixtures::shownIndex(shot, fixtures::kFirstReel),
          fixtures::shownIndex(shot, fixtures::kSecondReel)};
}

TEST_F(AlignEndToEnd, OSetsTheOffsetAndTellsIt) {
  Session session({clip("later.mp4"), clip("source.mp4")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  // In step by number, each pair shows frames kLead apart.
  const auto apart = [](const cv::Mat& shot) {
    // Frame n of later.mp4 shows index n + 9 and frame n of source.mp4 shows n, so pairing by
    // number leaves them 9 apart.
    const auto [first, second] = shownPair(shot);
    return first >= 0 && second >= 0 && first - second == kLead;
  };
  EXPECT_TRUE(apart(session.captureUntil(*window, apart)));
  // The first space holds playback, so the pair judged after the alignment stays on screen; the
  // second one further down lets it run on.
  Session::sendKeys(*window, "space o");
  EXPECT_TRUE(session.waitForOutput("aligned: offset +9 frames (+0.360 s)"))
      << session.out();
  const auto alike = [](const cv::Mat& shot) {
    const auto [first, second] = shownPair(shot);
    // Two unreadable bands both give -1 and would count as alike, so the first has to be a real
    // index.
    return first >= 0 && first == second;
  };
  EXPECT_TRUE(alike(session.captureUntil(*window, alike)))
      << "the pair on screen shows the same frame of the master";
  // Playing on, the pairs stay alike.
  Session::sendKeys(*window, "space");
  EXPECT_TRUE(session.waitForOutput("aligned:"));
  EXPECT_TRUE(alike(session.captureUntil(*window, [&](const cv::Mat& shot) {
    // An index above 100 shows that playback moved well on from where o was pressed with the
    // offset still in force.
    return alike(shot) && shownPair(shot).first > 100;
  })));
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

TEST_F(AlignEndToEnd, AlignAtTheStartAndMatchedPairsPrintWhatTheyFound) {
  {
    // Here no key is sent: the offset has to be found from the option alone. Two seconds are 50
    // frames, more than the 9 to be found. The block ends this session before the next one starts.
    Session session({clip("later.mp4"), clip("source.mp4"), "--align=2"});
    EXPECT_TRUE(session.waitForOutput("aligned: offset +9 frames (+0.360 s)"));
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window);
    const auto alike = [](const cv::Mat& shot) {
      const auto [first, second] = shownPair(shot);
      return first >= 0 && first == second;
    };
    EXPECT_TRUE(alike(session.captureUntil(*window, alike)));
    Session::sendKeys(*window, "Escape");
    EXPECT_EQ(session.finish().status, 0);
  }
  // Once frame 60 is gone, the encode's frame 119 is the master's 120, and that is the one shown
  // twice. No single offset therefore fits the whole clip.
  Session session({clip("later.mp4"), clip("uneven.mp4"), "--pair=matched"});
  // The master's frame 60 is number 51 in later.mp4, which starts 9 frames in. The text stops
  // before the repeated frame's number, so that number is not checked.
  EXPECT_TRUE(
      session.waitForOutput("second video: frame 51 of the first "
                            "dropped; frame "))
      << session.out();
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  // Past the drop and the repeat, the pairs still show one frame.
  const cv::Mat late = session.captureUntil(*window, [](const cv::Mat& shot) {
    // 130 lies past both the drop and the repeat, and the bound also rules out an unread -1.
    const auto [first, second] = shownPair(shot);
    return first > 130 && second == first;
  });
  const auto [first, second] = shownPair(late);
  EXPECT_GT(first, 130);
  EXPECT_EQ(second, first);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

TEST_F(AlignEndToEnd, RefusesWithAMessage) {
  struct Refused {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Refused cases[] = {
      {{clip("later.mp4"), clip("source.mp4"), "--align", "--offset=3"},
       "choose --align or --offset: --align finds the offset itself.\n"},
      {{clip("later.mp4"), clip("source.mp4"), "--align=soon"},
       "invalid alignment window: use --align, or --align=SECONDS such as "
       "--align=5.\n"},
      {{clip("still.avi"), clip("still.avi"), "--align"},
       "can't align: the pictures hold too little motion to tell the offset "
       "(a still or black stretch).\n"},
      {{"--metrics=-", clip("still.avi"), clip("still.avi"), "--pair=matched"},
       "can't align: the pictures hold too little motion to tell the offset "
       "(a still or black stretch).\n"},
  };
  for (const Refused& refused : cases) {
    // Names the case in any failure, since all of them run through the same checks.
    SCOPED_TRACE(refused.message);
    Session session(refused.arguments);
    // No key is sent and no window awaited: the program has to end by itself.
    const Finished finished = session.finish();
    EXPECT_EQ(finished.status, kExitFailureStatus);
    // The message may come on either stream; the one that holds it is taken, and standard error
    // where neither does, so the check below then fails and prints both.
    const std::string& told =
        finished.out.find(refused.message) != std::string::npos ? finished.out
                                                                : finished.err;
    EXPECT_NE(told.find(refused.message), std::string::npos)
        << finished.out << finished.err;
  }
}

}  // namespace
}  // namespace drs::e2e
