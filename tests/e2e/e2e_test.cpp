// The real program under X: console output, exit status, the window's
// title and picture, driven by real key presses.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "app/startup.h"
#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"

namespace drs::e2e {
namespace {

using fixtures::kFirstReel;
using fixtures::kSecondReel;

constexpr int kExitFailureStatus = 255;  // -1 as the shell sees it
constexpr int kClipFrames = 250;         // ten seconds: no end during a test

struct Reels {
  std::optional<cv::Rect> first, second;
  int firstIndex = -1, secondIndex = -1;
};

Reels readReels(const cv::Mat& picture) {
  Reels reels;
  reels.first = fixtures::findReel(picture, kFirstReel);
  reels.second = fixtures::findReel(picture, kSecondReel);
  if (reels.first) reels.firstIndex = fixtures::readIndex(picture, *reels.first, kFirstReel);
  if (reels.second) reels.secondIndex = fixtures::readIndex(picture, *reels.second, kSecondReel);
  return reels;
}

bool showsBoth(const cv::Mat& picture) {
  const Reels reels = readReels(picture);
  return reels.firstIndex >= 0 && reels.secondIndex >= 0;
}

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fixtures::TempDir;
    ASSERT_TRUE(fixtures::writeClip(clip("a.avi"), {{320, 240}, kClipFrames, 25.0, kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(clip("b.avi"), {{320, 240}, kClipFrames, 25.0, kSecondReel}));
    ASSERT_TRUE(fixtures::writeClip(clip("small.avi"), {{160, 120}, kClipFrames, 30.0, kSecondReel}));
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "needs an X display with xdotool and import";
  }
  static std::string clip(const std::string& name) { return dir->file(name); }

  // Pauses a playing session and returns the still picture.
  static cv::Mat pauseOn(Session& session, const std::string& window) {
    session.captureUntil(window, showsBoth);
    session.sendKeys(window, "space");
    cv::Mat before = session.capture(window);
    return session.captureUntil(window, [&before](const cv::Mat& picture) {
      const bool still = showsBoth(picture) &&
                         readReels(picture).firstIndex == readReels(before).firstIndex;
      before = picture;
      return still;
    });
  }

  static fixtures::TempDir* dir;
};
fixtures::TempDir* EndToEnd::dir = nullptr;

TEST_F(EndToEnd, PrintsTheManualPlaysSideBySideAndQuitsOnEsc) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(session.windowName(*window),
            "Dualreelscope by Quelmo - [1]" + clip("a.avi") + "  [2]" + clip("b.avi"));
  const cv::Mat picture = session.captureUntil(*window, showsBoth);
  const Reels reels = readReels(picture);
  ASSERT_TRUE(reels.first && reels.second);
  EXPECT_LT(reels.first->x + reels.first->width, reels.second->x + 3) << "first on the left";
  EXPECT_NEAR(reels.first->y, reels.second->y, 2);
  EXPECT_NEAR(reels.first->width, reels.second->width, 2);
  session.captureUntil(*window, [&](const cv::Mat&) { return session.out().find("\rpercent: ") != std::string::npos; });
  session.sendKeys(*window, "Escape");
  const Finished run = session.finish();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(userManual, 0), 0U) << "the manual comes first";
  EXPECT_NE(run.out.find("path to 1st video"), std::string::npos) << "then the key list";
  EXPECT_NE(run.out.find("\rpercent: "), std::string::npos);
  EXPECT_EQ(run.out.find("video file #"), std::string::npos) << "nothing asked for";
}

TEST_F(EndToEnd, StartsInTheViewGiven) {
  struct Case {
    const char* option;
    bool first, second, stacked;
  };
  for (const Case& c : {Case{"--view=1", true, false, false}, Case{"-v=2", false, true, false},
                        Case{"-v=4", true, true, true}}) {
    Session session({clip("a.avi"), clip("b.avi"), c.option});
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window) << c.option;
    const cv::Mat picture = session.captureUntil(*window, [&](const cv::Mat& shot) {
      const Reels reels = readReels(shot);
      return (reels.firstIndex >= 0) == c.first && (reels.secondIndex >= 0) == c.second;
    });
    const Reels reels = readReels(picture);
    EXPECT_EQ(reels.firstIndex >= 0, c.first) << c.option;
    EXPECT_EQ(reels.secondIndex >= 0, c.second) << c.option;
    if (c.stacked) {
      ASSERT_TRUE(reels.first && reels.second);
      EXPECT_LT(reels.first->y + reels.first->height, reels.second->y + 3) << "first on top";
      EXPECT_NEAR(reels.first->x, reels.second->x, 2);
    }
    session.sendKeys(*window, "Escape");
    EXPECT_EQ(session.finish().status, 0) << c.option;
  }
}

TEST_F(EndToEnd, AsksForMissingPathsOnTheConsole) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string asked;
  };
  for (const Case& c : {Case{{}, clip("a.avi") + " " + clip("b.avi") + "\n",
                             "video file #1: video file #2: "},
                        Case{{clip("a.avi")}, clip("b.avi") + "\n", "video file #2: "}}) {
    Session session(c.arguments, c.input);
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window) << c.asked;
    EXPECT_TRUE(showsBoth(session.captureUntil(*window, showsBoth)));
    session.sendKeys(*window, "Escape");
    const Finished run = session.finish();
    EXPECT_EQ(run.status, 0);
    const std::string afterManual = run.out.substr(run.out.find("initial view"));
    EXPECT_NE(afterManual.find(c.asked), std::string::npos) << run.out;
    EXPECT_EQ(afterManual.find("video file #"), afterManual.find(c.asked));
  }
}

TEST_F(EndToEnd, RefusesWhatItCannotPlayWithAMessageAndStatus) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string message;
  };
  const std::string missing = clip("missing.avi");
  for (const Case& c : {
           Case{{missing, clip("b.avi")}, "", "can't open video. "},
           Case{{clip("a.avi"), missing}, "", "can't open video. "},
           Case{{clip("a.avi")}, "", "video file #2: can't open video. "},  // end of input
           Case{{clip("a.avi"), clip("b.avi"), "-v=5"}, "", "or 4 (one above the other).\n"},
           Case{{clip("a.avi"), clip("b.avi"), "--view=abc"}, "", "or 4 (one above the other).\n"},
       }) {
    Session session(c.arguments, c.input);
    const Finished run = session.finish();
    EXPECT_EQ(run.status, kExitFailureStatus) << c.message;
    ASSERT_GE(run.out.size(), c.message.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.message.size()), c.message);
    EXPECT_EQ(run.out.rfind(userManual, 0), 0U);
  }
}

}  // namespace
}  // namespace drs::e2e
