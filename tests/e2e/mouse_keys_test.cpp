// The real program under X: keys after the mouse has been used in the
// window. A click gives the focus to whatever part of the window is under
// the pointer, and a part that keeps keys for itself would take them from
// the program.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "present/strip.h"
#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

using fixtures::kFirstReel;
using fixtures::kSecondReel;

constexpr int kClipFrames = 250;  // ten seconds at 25 frames a second
constexpr int kStartPair = 2;     // paused there, as --start=2 asks
const cv::Size kClipSize(320, 240);

// The index both videos show, or -1 where they differ or do not read.
int pairShown(const cv::Mat& picture) {
  const int first = fixtures::shownIndex(picture, kFirstReel);
  const int second = fixtures::shownIndex(picture, kSecondReel);
  return first == second ? first : -1;
}

class KeysAfterTheMouse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fixtures::TempDir;
    ASSERT_TRUE(fixtures::writeClip(
        dir->file("a.avi"), {kClipSize, kClipFrames, 25.0, kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        dir->file("b.avi"), {kClipSize, kClipFrames, 25.0, kSecondReel}));
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override {
    if (!haveDisplay())
      GTEST_SKIP() << "needs an X display with xdotool and import";
  }

  // Waits until the window shows the pair, and gives what it shows then.
  static int awaitPair(const Session& session, const std::string& window,
                       int pair) {
    return pairShown(session.captureUntil(window, [pair](const cv::Mat& shot) {
      return pairShown(shot) == pair;
    }));
  }

  static fixtures::TempDir* dir;
};
fixtures::TempDir* KeysAfterTheMouse::dir = nullptr;

// What the mouse does in the window, and the pair it leaves on screen,
// from the pair shown before.
struct Gesture {
  const char* name;
  std::function<int(Session& session, const std::string& window, int shown)>
      act;
};

int clickOnThePicture(Session& session, const std::string& window, int shown) {
  const cv::Mat shot = session.capture(window);
  Session::click(window, {shot.cols / 4, shot.rows / 2});
  return shown;
}

int dragOverThePicture(Session& session, const std::string& window, int shown) {
  const cv::Mat shot = session.capture(window);
  Session::drag(window, {shot.cols / 4, shot.rows / 2},
                {shot.cols / 3, shot.rows / 3});
  return shown;
}

// In, then out by more than in: back at the whole picture, which the
// zoom keeps as its least.
int turnTheWheel(Session& session, const std::string& window, int shown) {
  constexpr int kNotchesIn = 2;
  const cv::Mat shot = session.capture(window);
  const cv::Point middle(shot.cols / 4, shot.rows / 2);
  Session::wheel(window, middle, kNotchesIn);
  Session::wheel(window, middle, -2 * kNotchesIn);
  return shown;
}

// m shows the strip under the pictures, across the window's width; a click
// on it goes to the pair under the pointer.
int clickOnTheStrip(Session& session, const std::string& window,
                    int /*shown*/) {
  const int rows = session.capture(window).rows;
  Session::sendKeys(window, "m");
  const cv::Mat shot = session.captureUntil(window, [rows](const cv::Mat& now) {
    return now.rows >= rows + kStripRows;
  });
  if (shot.rows < rows + kStripRows) return -1;
  const int column = shot.cols / 4;
  Session::click(window, {column, shot.rows - kStripRows / 2});
  return static_cast<int>(stripPair(column, kClipFrames, shot.cols));
}

TEST_F(KeysAfterTheMouse, ArrowsAndEveryOtherKeyStillReachTheProgram) {
  Session session({dir->file("a.avi"), dir->file("b.avi"),
                   "--start=" + std::to_string(kStartPair)});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  int shown = awaitPair(session, *window, kStartPair);
  ASSERT_EQ(shown, kStartPair);
  for (const Gesture& gesture :
       {Gesture{"a click on the picture", clickOnThePicture},
        Gesture{"a drag over the picture", dragOverThePicture},
        Gesture{"the wheel turned", turnTheWheel},
        Gesture{"a click on the strip", clickOnTheStrip}}) {
    shown = gesture.act(session, *window, shown);
    ASSERT_EQ(awaitPair(session, *window, shown), shown) << gesture.name;
    for (const auto& [key, step] :
         {std::pair{"Right", 1}, std::pair{"Right", 1},
          std::pair{"Left", -1}}) {
      Session::sendKeys(*window, key);
      shown += step;
      EXPECT_EQ(awaitPair(session, *window, shown), shown)
          << key << " after " << gesture.name;
    }
  }
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0) << "Esc after the mouse, too";
}

}  // namespace
}  // namespace drs::e2e
