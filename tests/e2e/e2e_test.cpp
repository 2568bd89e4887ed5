// The real program under X: console output, exit status, the window's
// title and picture, driven by real key presses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <tuple>

#include "app/startup.h"
#include "player/intent.h"
#include "player/keys.h"
#include "player/picture.h"
#include "present/help.h"
#include "present/labels.h"
#include "present/strip.h"
#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"

namespace drs::e2e {
namespace {

using fixtures::kFirstReel;
using fixtures::kSecondReel;

constexpr int kExitFailureStatus = 255;  // -1 as the shell sees it
constexpr int kClipFrames = 250;         // ten seconds: no end during a test
constexpr char kStatusStart[] = "percent: ";  // how the status line begins
const cv::Size kClipSize(320, 240);
const cv::Size kLongGopSize(1280, 720);
constexpr int kProbes = 24;          // points read across a zoomed slot
constexpr double kEdgePixels = 2.0;  // nearer a cell's edge reads either way
constexpr int kLowestContrastIndex = 8;  // from here a middle cell is bright

struct Reels {
  std::optional<cv::Rect> first, second;
  int firstIndex = -1, secondIndex = -1;
};

Reels readReels(const cv::Mat& picture) {
  Reels reels;
  reels.first = fixtures::findReel(picture, kFirstReel);
  reels.second = fixtures::findReel(picture, kSecondReel);
  if (reels.first)
    reels.firstIndex = fixtures::readIndex(picture, *reels.first, kFirstReel);
  if (reels.second)
    reels.secondIndex =
        fixtures::readIndex(picture, *reels.second, kSecondReel);
  return reels;
}

bool showsBoth(const cv::Mat& picture) {
  const Reels reels = readReels(picture);
  return reels.firstIndex >= 0 && reels.secondIndex >= 0;
}

std::string repeatedKey(const std::string& key, int times) {
  std::string keys;
  for (int press = 0; press < times; ++press) keys += key + " ";
  return keys;
}

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fixtures::TempDir;
    ASSERT_TRUE(fixtures::writeClip(
        clip("a.avi"), {kClipSize, kClipFrames, 25.0, kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        clip("b.avi"), {kClipSize, kClipFrames, 25.0, kSecondReel}));
    ASSERT_TRUE(fixtures::writeClip(
        clip("small.avi"), {{160, 120}, kClipFrames, 30.0, kSecondReel}));
    // H.264 with key frames far apart: a seek back decodes dozens of
    // frames, where MJPEG decodes one.
    for (const auto& [name, reel] : {std::pair{"long-a.mp4", kFirstReel},
                                     std::pair{"long-b.mp4", kSecondReel}}) {
      ASSERT_TRUE(fixtures::writeClip(
          clip(name), {kLongGopSize, kClipFrames, 25.0, reel, "avc1"}));
    }
  }
  // H.264 with key frames 250 apart and B-frames, as cameras and encoders
  // write it: most frames a step back reaches take a long decode.
  static void writeLongGop(const std::string& name, int frames, int reel) {
    const std::string written = clip(name + ".avi");
    ASSERT_TRUE(fixtures::writeClip(written, {kClipSize, frames, 25.0, reel}));
    ASSERT_TRUE(fixtures::runFfmpeg("-i " + written +
                                    " -c:v libx264 -g 250 -bf 2 "
                                    "-pix_fmt yuv420p " +
                                    clip(name)));
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override {
    if (!haveDisplay())
      GTEST_SKIP() << "needs an X display with xdotool and import";
  }
  static std::string clip(const std::string& name) { return dir->file(name); }

  // Pauses, and gives the picture once the pair the pause kept is on
  // screen. That may be the pair the player was still waiting for, not the
  // one shown when the key went: the status line printed for the key tells
  // it. A step back then tells that the pause took: the status lines go
  // one frame down, which playing never does, and the step ahead after it
  // comes back to the pair kept. `shown` reads the index a picture shows.
  template <typename Shown>
  static cv::Mat pauseOn(Session& session, const std::string& window,
                         Shown shown) {
    session.captureUntil(window,
                         [&](const cv::Mat& shot) { return shown(shot) >= 1; });
    Session::sendKeys(window, "space Left");
    int kept = -1;
    session.captureUntil(window, [&](const cv::Mat& shot) {
      const std::vector<int> told = statusIndices(session.out());
      if (told.size() < 2 || told.back() + 1 != told[told.size() - 2])
        return false;
      kept = told[told.size() - 2];
      return shown(shot) == told.back();
    });
    EXPECT_GE(kept, 0) << "a step back, one frame down, while paused";
    Session::sendKeys(window, "Right");
    const auto there = [&](const cv::Mat& shot) {
      return shown(shot) == kept && statusIndex(session.out()) == kept;
    };
    cv::Mat paused = session.captureUntil(window, there);
    EXPECT_TRUE(there(paused)) << "paused on frame " << kept;
    return paused;
  }
  static cv::Mat pauseOn(Session& session, const std::string& window) {
    return pauseOn(session, window, [](const cv::Mat& shot) {
      return showsBoth(shot) ? readReels(shot).firstIndex : -1;
    });
  }

  // The first video's index that each status line tells, for clips of
  // kClipFrames: it stands one past the frame.
  static std::vector<int> statusIndices(const std::string& out) {
    std::vector<int> indices;
    for (std::string::size_type at = out.find(kStatusStart);
         at != std::string::npos; at = out.find(kStatusStart, at + 1)) {
      const double percent =
          std::atof(out.c_str() + at + std::strlen(kStatusStart));
      indices.push_back(
          static_cast<int>(std::lround(percent * kClipFrames / 100.0)) - 1);
    }
    return indices;
  }
  static int statusIndex(const std::string& out) {
    const std::vector<int> indices = statusIndices(out);
    return indices.empty() ? -1 : indices.back();
  }
  // Paused, the program prints a status line for each key it has handled,
  // and for nothing else.
  static std::size_t statusLines(const Session& session) {
    return statusIndices(session.out()).size();
  }

  static fixtures::TempDir* dir;
};
fixtures::TempDir* EndToEnd::dir = nullptr;

TEST_F(EndToEnd, PrintsTheManualPlaysSideBySideAndQuitsOnEsc) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(Session::windowName(*window), "Dualreelscope by Quelmo - [1]" +
                                              clip("a.avi") + "  [2]" +
                                              clip("b.avi"));
  const cv::Mat picture = session.captureUntil(*window, showsBoth);
  const Reels reels = readReels(picture);
  ASSERT_TRUE(reels.first && reels.second);
  EXPECT_LT(reels.first->x + reels.first->width, reels.second->x + 3)
      << "first on the left";
  EXPECT_NEAR(reels.first->y, reels.second->y, 2);
  EXPECT_NEAR(reels.first->width, reels.second->width, 2);
  EXPECT_NEAR(reels.first->width, kClipSize.width, 2)
      << "the window shows the picture at its size";
  EXPECT_NEAR(reels.first->height, kClipSize.height, 2);
  session.captureUntil(*window, [&](const cv::Mat&) {
    return session.out().find(kStatusStart) != std::string::npos;
  });
  Session::sendKeys(*window, "Escape");
  const Finished run = session.finish();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(userManual, 0), 0U) << "the manual comes first";
  EXPECT_NE(run.out.find("path to 1st video"), std::string::npos)
      << "then the key list";
  EXPECT_NE(run.out.find("\rpercent: "), std::string::npos);
  EXPECT_EQ(run.out.find("video file #"), std::string::npos)
      << "nothing asked for";
}

TEST_F(EndToEnd, StartsInTheViewGiven) {
  struct Case {
    const char* option;
    bool first, second, stacked;
  };
  for (const Case& c :
       {Case{"--view=1", true, false, false}, Case{"-v=2", false, true, false},
        Case{"-v=4", true, true, true}}) {
    Session session({clip("a.avi"), clip("b.avi"), c.option});
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window) << c.option;
    const cv::Mat picture =
        session.captureUntil(*window, [&](const cv::Mat& shot) {
          const Reels reels = readReels(shot);
          return (reels.firstIndex >= 0) == c.first &&
                 (reels.secondIndex >= 0) == c.second;
        });
    const Reels reels = readReels(picture);
    EXPECT_EQ(reels.firstIndex >= 0, c.first) << c.option;
    EXPECT_EQ(reels.secondIndex >= 0, c.second) << c.option;
    if (c.stacked) {
      ASSERT_TRUE(reels.first && reels.second);
      EXPECT_LT(reels.first->y + reels.first->height, reels.second->y + 3)
          << "first on top";
      EXPECT_NEAR(reels.first->x, reels.second->x, 2);
    }
    Session::sendKeys(*window, "Escape");
    EXPECT_EQ(session.finish().status, 0) << c.option;
  }
}

// --offset=N starts with the second video N frames ahead of the first
// (behind, where negative); at the second's first frame, [ moves the
// first ahead instead.
TEST_F(EndToEnd, TheOffsetGivenHoldsBothWaysAndBracketGoesBelowZero) {
  for (const int offset : {5, -5}) {
    SCOPED_TRACE(offset);
    Session session(
        {clip("a.avi"), clip("b.avi"), "--offset=" + std::to_string(offset)});
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window);
    const Reels playing = readReels(session.captureUntil(*window, showsBoth));
    EXPECT_EQ(playing.secondIndex - playing.firstIndex, offset);
    Session::sendKeys(*window, "Home");
    const auto showsPair = [&](int first, int second) {
      return [&session, &window, first, second] {
        const Reels reels =
            readReels(session.captureUntil(*window, [&](const cv::Mat& shot) {
              const Reels now = readReels(shot);
              return now.firstIndex == first && now.secondIndex == second;
            }));
        return reels.firstIndex == first && reels.secondIndex == second;
      };
    };
    EXPECT_TRUE(showsPair(std::max(0, -offset), std::max(0, offset))());
    if (offset < 0) {
      Session::sendKeys(*window, "bracketleft");
      EXPECT_TRUE(showsPair(-offset + 1, 0)()) << "the first moved ahead";
    }
    Session::sendKeys(*window, "Escape");
    EXPECT_EQ(session.finish().status, 0);
  }
}

// --start= starts paused at a frame of the first video, or at a time of
// it, the second paired by the offset, or by time: 0.8 s into a 30 fps
// video is its frame 24.
TEST_F(EndToEnd, StartsPausedAtTheFrameOrTheTimeGiven) {
  struct Case {
    std::vector<std::string> options;
    int first;
    int second;
    std::string secondClip = "b.avi";
  };
  for (const Case& c :
       {Case{{"--start=20"}, 20, 20},
        Case{{"--start=2s", "--offset=-3"}, 50, 47},
        Case{{"--start=20", "--pair=time"}, 20, 24, "small.avi"}}) {
    std::vector<std::string> arguments{clip("a.avi"), clip(c.secondClip)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Session session(arguments);
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window);
    const Reels reels =
        readReels(session.captureUntil(*window, [&](const cv::Mat& shot) {
          const Reels now = readReels(shot);
          return now.firstIndex == c.first && now.secondIndex == c.second;
        }));
    EXPECT_EQ(reels.firstIndex, c.first) << c.options.front();
    EXPECT_EQ(reels.secondIndex, c.second) << c.options.front();
    // A step back lands one frame before: playing would have moved on,
    // or sought three seconds back.
    Session::sendKeys(*window, "Left");
    EXPECT_EQ(readReels(session.captureUntil(
                            *window,
                            [&](const cv::Mat& shot) {
                              return readReels(shot).firstIndex == c.first - 1;
                            }))
                  .firstIndex,
              c.first - 1)
        << "paused there";
    Session::sendKeys(*window, "Escape");
    EXPECT_EQ(session.finish().status, 0);
  }
}

// p saves the picture shown and both frames into the folder given, and
// tells their names on a line of their own above the status line.
TEST_F(EndToEnd, PSavesThePairOnScreen) {
  const fixtures::TempDir folder;
  Session session({clip("a.avi"), clip("b.avi"), "--start=7",
                   "--save-dir=" + folder.path().string()});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  session.captureUntil(*window, [](const cv::Mat& shot) {
    return readReels(shot).firstIndex == 7;
  });
  Session::sendKeys(*window, "p");
  const std::string named = "saved " + folder.file("view-frame000007.png") +
                            " " + folder.file("a-frame000007.png") + " " +
                            folder.file("b-frame000007.png") + "\n";
  EXPECT_TRUE(session.waitForOutput(named)) << session.out();
  const cv::Mat first = cv::imread(folder.file("a-frame000007.png"));
  EXPECT_EQ(first.size(), kClipSize) << "whole, at its own size";
  EXPECT_EQ(fixtures::shownIndex(first, kFirstReel), 7);
  EXPECT_EQ(fixtures::shownIndex(cv::imread(folder.file("b-frame000007.png")),
                                 kSecondReel),
            7);
  const Reels view = readReels(cv::imread(folder.file("view-frame000007.png")));
  EXPECT_EQ(view.firstIndex, 7);
  EXPECT_EQ(view.secondIndex, 7);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// h shows the key table, the window grown to hold it; 2 takes it away
// and shows the second video alone.
TEST_F(EndToEnd, HShowsTheKeysAndTwoTakesThemAwayAndActs) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const cv::Mat playing = session.captureUntil(*window, showsBoth);
  Session::sendKeys(*window, "h");
  const cv::Size table = helpSize();
  const cv::Mat help = session.captureUntil(*window, [&](const cv::Mat& shot) {
    return shot.rows >= table.height && shot.cols >= table.width;
  });
  EXPECT_GE(help.rows, table.height) << "the window grew to hold it";
  EXPECT_GT(help.rows, playing.rows);
  const Reels dimmed = readReels(help);
  EXPECT_LT(dimmed.firstIndex, 0) << "the picture dimmed behind it";
  Session::sendKeys(*window, "2");
  const cv::Mat second = session.captureUntil(*window, [](const cv::Mat& shot) {
    const Reels reels = readReels(shot);
    return reels.firstIndex < 0 && reels.secondIndex >= 0;
  });
  EXPECT_GE(readReels(second).secondIndex, 0) << "the second alone";
  EXPECT_LT(second.rows, help.rows) << "the window back to the view's size";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// m shows the strip of every pair's PSNR-Y below the pictures; g goes to
// the worst pair, . to the next among the worst hundredth, and a click on
// the strip to the pair under it, each paused: the status line tells
// where the first video stands.
TEST_F(EndToEnd, TheStripAndTheKeysToTheWorstPairs) {
  constexpr int kPairs = 200;
  const std::string source = clip("strip-source.mkv");
  const std::string encode = clip("strip-encode.mp4");
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v " +
      std::to_string(kPairs) + " -pix_fmt yuv420p -c:v ffv1 " + source));
  // Pair 150 damaged most, pair 7 less: the worst hundredth.
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-i " + source +
      " -vf \"drawbox=x=0:y=0:w=200:h=200:color=gray:t=fill:enable='eq(n,"
      "150)',drawbox=x=0:y=0:w=100:h=100:color=gray:t=fill:enable='eq(n,"
      "7)'\" -c:v libx264 -crf 18 " +
      encode));
  Session session({source, encode});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  Session::sendKeys(*window, "space m");
  // The strip, once every pair is measured: no column left hatched.
  const cv::Mat strip = session.captureUntil(*window, [](const cv::Mat& shot) {
    if (shot.rows < 240 + kStripRows) return false;
    const cv::Mat below = shot.rowRange(shot.rows - kStripRows, shot.rows);
    cv::Mat hatched;
    cv::inRange(below, cv::Scalar(68, 48, 48), cv::Scalar(72, 52, 52), hatched);
    return cv::countNonZero(hatched) == 0;
  });
  ASSERT_GE(strip.rows, 240 + kStripRows);
  Session::sendKeys(*window, "g");
  EXPECT_TRUE(session.waitForOutput("percent: 75.50%")) << "pair 150";
  Session::sendKeys(*window, "period");
  EXPECT_TRUE(session.waitForOutput("percent: 4.00%")) << "round to pair 7";
  const int middle = strip.cols / 2;
  Session::drag(*window, {middle, strip.rows - kStripRows / 2},
                {middle, strip.rows - kStripRows / 2});
  const FrameIndex under = stripPair(middle, kPairs, strip.cols);
  char status[64];
  std::snprintf(status, sizeof status, "percent: %.2f%%",
                100.0 * static_cast<double>(under + 1) / kPairs);
  EXPECT_TRUE(session.waitForOutput(status)) << status;
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// Whether a reel shows at the clip's own shape, to within a pixel or two
// of rounding.
bool hasClipShape(const std::optional<cv::Rect>& reel) {
  constexpr int kRoundingPixels = 3;
  return reel && std::abs(reel->width * kClipSize.height -
                          reel->height * kClipSize.width) <=
                     kRoundingPixels * kClipSize.width;
}

// Whether the picture shows the view's reels, each at its own shape, and
// the pair in the view's arrangement.
bool showsView(const cv::Mat& picture, int view) {
  const Reels reels = readReels(picture);
  const bool first = reels.firstIndex >= 0;
  const bool second = reels.secondIndex >= 0;
  if (first != (view != Second) || second != (view != First)) return false;
  if (first && !hasClipShape(reels.first)) return false;
  if (second && !hasClipShape(reels.second)) return false;
  if (view == Horizontal)
    return reels.first->x + reels.first->width <= reels.second->x + 2;
  if (view == Vertical)
    return reels.first->y + reels.first->height <= reels.second->y + 2;
  return true;
}

// Each view change, from each view to each other, in one run: a path
// through every ordered pair of views.
TEST_F(EndToEnd, EveryViewChangeShowsEachPictureAtItsOwnShape) {
  Session session({clip("a.avi"), clip("b.avi"), "-v=1"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  Session::sendKeys(*window, "space");
  int from = First;
  EXPECT_TRUE(showsView(session.captureUntil(*window,
                                             [](const cv::Mat& picture) {
                                               return showsView(picture, First);
                                             }),
                        First));
  for (const int to : {2, 1, 3, 1, 4, 2, 3, 2, 4, 3, 4, 1}) {
    Session::sendKeys(*window, std::to_string(to));
    const cv::Mat picture = session.captureUntil(
        *window, [to](const cv::Mat& shot) { return showsView(shot, to); });
    const Reels reels = readReels(picture);
    EXPECT_TRUE(showsView(picture, to))
        << "view " << from << " to " << to << ": first "
        << reels.first.value_or(cv::Rect()) << ", second "
        << reels.second.value_or(cv::Rect());
    from = to;
  }
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// A window resized by hand, wider or taller than the picture, shows it at
// its own shape in the middle, on black, even while paused.
TEST_F(EndToEnd, AWindowResizedByHandKeepsThePicturesShape) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  pauseOn(session, *window);
  for (const cv::Size size : {cv::Size(1000, 300), cv::Size(400, 700)}) {
    // Beside the pair (wide) or below it (tall), black.
    const auto margin = [&size](const Reels& reels) {
      return size.width > size.height
                 ? cv::Point(reels.first->x / 2, reels.first->y + 10)
                 : cv::Point(size.width / 2,
                             reels.first->y + reels.first->height + 10);
    };
    const auto letterboxed = [&](const cv::Mat& shot) {
      if (shot.size() != size || !showsView(shot, Horizontal)) return false;
      const cv::Point point = margin(readReels(shot));
      return point.x > 0 && point.y < shot.rows &&
             shot.at<cv::Vec3b>(point) == cv::Vec3b(0, 0, 0);
    };
    Session::resizeWindow(*window, size);
    const cv::Mat picture = session.captureUntil(*window, letterboxed);
    const Reels reels = readReels(picture);
    EXPECT_TRUE(letterboxed(picture))
        << size << ": first " << reels.first.value_or(cv::Rect()) << ", second "
        << reels.second.value_or(cv::Rect());
  }
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// Each colour of a picture, once.
std::set<std::tuple<int, int, int>> coloursOf(const cv::Mat& picture) {
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) {
      const auto& pixel = picture.at<cv::Vec3b>(y, x);
      colours.emplace(pixel[0], pixel[1], pixel[2]);
    }
  }
  return colours;
}

// A video of a few pixels opens a window that shows it at least 320
// pixels across, each of its pixels a sharp block of a whole number of
// screen pixels.
TEST_F(EndToEnd, ATinyVideoShowsLargeInSharpBlocks) {
  const cv::Size tiny(17, 9);
  const cv::Mat frame = fixtures::makeIndexedFrame(tiny, 5, kFirstReel);
  ASSERT_TRUE(cv::imwrite(clip("tiny.png"), frame));
  ASSERT_TRUE(cv::imwrite(clip("tiny-b.png"),
                          fixtures::makeIndexedFrame(tiny, 5, kSecondReel)));
  Session session({clip("tiny.png"), clip("tiny-b.png"), "-v=1"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  constexpr int kMultiple = 19;  // the least with 17 x 19 >= 320
  const cv::Mat picture =
      session.captureUntil(*window, [&](const cv::Mat& shot) {
        const std::optional<cv::Rect> reel =
            fixtures::findReel(shot, kFirstReel);
        return reel && reel->size() == tiny * kMultiple;
      });
  const std::optional<cv::Rect> reel = fixtures::findReel(picture, kFirstReel);
  ASSERT_TRUE(reel);
  EXPECT_EQ(reel->size(), tiny * kMultiple);
  const auto shown = coloursOf(picture(*reel));
  const auto own = coloursOf(frame);
  for (const auto& colour : shown)
    EXPECT_TRUE(own.count(colour)) << "a blended colour: none of its own";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

cv::Mat checkerboard(cv::Size size) {
  cv::Mat board(size, CV_8UC3);
  for (int y = 0; y < board.rows; ++y) {
    for (int x = 0; x < board.cols; ++x)
      board.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x + y) % 2 == 0 ? 0 : 255);
  }
  return board;
}

// A part of a capture well inside the picture, clear of the window's bars:
// the middle of the width across `share` of it, and the middle half of
// the height.
cv::Mat middleOf(const cv::Mat& capture, double share) {
  const int width = static_cast<int>(capture.cols * share);
  const cv::Rect middle((capture.cols - width) / 2, capture.rows / 4, width,
                        capture.rows / 2);
  cv::Mat grey;
  cv::cvtColor(capture(middle), grey, cv::COLOR_BGR2GRAY);
  return grey;
}

// The mean width on screen of the board's squares along the middle row of
// the capture's middle, the squares cut off at either end left out; 0
// where fewer than one whole square shows.
double squareWidth(const cv::Mat& shot) {
  const cv::Mat grey = middleOf(shot, 0.5);
  const auto* row = grey.ptr<std::uint8_t>(grey.rows / 2);
  int first = -1;
  int last = -1;
  int squares = -1;
  for (int x = 1; x < grey.cols; ++x) {
    if (row[x] == row[x - 1]) continue;
    if (first < 0) first = x;
    last = x;
    ++squares;
  }
  return squares > 0 ? static_cast<double>(last - first) / squares : 0.0;
}

// A one-pixel checkerboard, enlarged, shows only black and white; shrunk
// two times or more, an even grey, where skipping pixels would show
// stripes and patches that are not in the video.
TEST_F(EndToEnd, ACheckerboardStaysSharpEnlargedGreyShrunkAndSharpOneToOne) {
  ASSERT_TRUE(cv::imwrite(clip("board-small.png"), checkerboard({64, 48})));
  ASSERT_TRUE(cv::imwrite(clip("board-large.png"), checkerboard({2400, 1800})));
  {
    Session session({clip("board-small.png"), clip("board-small.png"), "-v=1"});
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window);
    const auto onlyBlackAndWhite = [](const cv::Mat& shot) {
      const cv::Mat grey = middleOf(shot, 0.5);
      return cv::countNonZero(grey == 255) > 0 &&
             cv::countNonZero((grey != 0) & (grey != 255)) == 0;
    };
    const cv::Mat enlarged = session.captureUntil(*window, onlyBlackAndWhite);
    EXPECT_TRUE(onlyBlackAndWhite(enlarged)) << "enlarged five times";
    const double before = squareWidth(enlarged);
    EXPECT_NEAR(before, 5.0, 0.01) << "enlarged five times";
    // Ten steps in: each square that much larger, to within the rounding
    // of the region shown to whole pixels of the video.
    constexpr int kZoomSteps = 10;
    constexpr double kRounding = 0.15;
    const double zoom = std::pow(kZoomStep, kZoomSteps);
    const auto zoomedIn = [&](const cv::Mat& shot) {
      return onlyBlackAndWhite(shot) &&
             std::abs(squareWidth(shot) / before - zoom) <= kRounding;
    };
    Session::sendKeys(*window, repeatedKey("e", kZoomSteps));
    const cv::Mat zoomed = session.captureUntil(*window, zoomedIn);
    EXPECT_TRUE(onlyBlackAndWhite(zoomed)) << "zoomed in";
    EXPECT_NEAR(squareWidth(zoomed) / before, zoom, kRounding) << "zoomed in";
    Session::sendKeys(*window, "Escape");
    EXPECT_EQ(session.finish().status, 0);
  }
  Session session({clip("board-large.png"), clip("board-large.png")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const auto evenGrey = [](const cv::Mat& shot) {
    const cv::Mat grey = middleOf(shot, 0.8);
    double lowest = 0.0;
    double highest = 0.0;
    cv::minMaxLoc(grey, &lowest, &highest);
    return lowest >= 115.0 && highest <= 140.0;
  };
  EXPECT_TRUE(evenGrey(session.captureUntil(*window, evenGrey)))
      << "shrunk into the screen";
  // = shows a pixel of the video on a pixel of the screen: every square
  // of the board sharp; = again, the whole board shrunk as before.
  const auto sharp = [](const cv::Mat& shot) {
    const cv::Mat grey = middleOf(shot, 0.5);
    return cv::countNonZero(grey == 255) > 0 &&
           cv::countNonZero((grey != 0) & (grey != 255)) == 0;
  };
  Session::sendKeys(*window, "equal");
  EXPECT_TRUE(sharp(session.captureUntil(*window, sharp))) << "one to one";
  Session::sendKeys(*window, "equal");
  EXPECT_TRUE(evenGrey(session.captureUntil(*window, evenGrey)))
      << "back to the zoom before";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

TEST_F(EndToEnd, AsksForMissingPathsOnTheConsole) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string asked;
  };
  for (const Case& c :
       {Case{{},
             clip("a.avi") + " " + clip("b.avi") + "\n",
             "video file #1: video file #2: "},
        Case{{clip("a.avi")}, clip("b.avi") + "\n", "video file #2: "}}) {
    Session session(c.arguments, c.input);
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window) << c.asked;
    EXPECT_TRUE(showsBoth(session.captureUntil(*window, showsBoth)));
    Session::sendKeys(*window, "Escape");
    const Finished run = session.finish();
    EXPECT_EQ(run.status, 0);
    const std::string afterManual =
        run.out.substr(run.out.find("initial view"));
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
           Case{{clip("a.avi")},
                "",
                "video file #2: can't open video. "},  // end of input
           Case{{clip("a.avi"), clip("b.avi"), "-v=7"}, "", "or 6 (split).\n"},
           Case{{clip("a.avi"), clip("b.avi"), "--view=abc"},
                "",
                "or 6 (split).\n"},
       }) {
    Session session(c.arguments, c.input);
    const Finished run = session.finish();
    EXPECT_EQ(run.status, kExitFailureStatus) << c.message;
    ASSERT_GE(run.out.size(), c.message.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.message.size()), c.message);
    EXPECT_EQ(run.out.rfind(userManual, 0), 0U);
  }
}

// Where the picture is in a capture: the part that is not black.
cv::Rect pictureIn(const cv::Mat& shot) {
  cv::Mat grey;
  cv::cvtColor(shot, grey, cv::COLOR_BGR2GRAY);
  return cv::boundingRect(grey > 0);
}

// The share of the picture's middle line across the divider (down it,
// where the divider lies across) that is dark.
double darkShare(const cv::Mat& shot, bool across) {
  const cv::Rect picture = pictureIn(shot);
  if (picture.empty()) return -1.0;
  cv::Mat grey;
  cv::cvtColor(shot(picture), grey, cv::COLOR_BGR2GRAY);
  const cv::Mat line =
      across ? grey.col(grey.cols / 2) : grey.row(grey.rows / 2);
  constexpr int kMidLevel = 128;
  return static_cast<double>(cv::countNonZero(line < kMidLevel)) /
         static_cast<double>(line.total());
}

// 6 splits the picture where the pointer is: the first video before the
// divider, the second after it; 6 again lays the divider across; t shows
// each video alone in turn.
TEST_F(EndToEnd, SixSplitsUnderThePointerAndTFlicks) {
  const std::string dark = clip("dark.avi");
  const std::string light = clip("light.avi");
  for (const auto& [path, colour] :
       {std::pair{dark, "0x404040"}, std::pair{light, "0xe0e0e0"}}) {
    ASSERT_TRUE(fixtures::runFfmpeg(std::string("-f lavfi -i color=c=") +
                                    colour + ":s=320x240:r=25:d=10 -c:v ffv1 " +
                                    path));
  }
  Session session({dark, light, "--view=6"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const auto near = [](double share, double wanted) {
    constexpr double kPixels = 3.0 / 240.0;  // the divider's own, and rounding
    return std::abs(share - wanted) <= kPixels;
  };
  // Where the pointer may already stand over the window, the divider is
  // wherever it is: only that both show.
  const cv::Mat halves =
      session.captureUntil(*window, [&](const cv::Mat& shot) {
        const double share = darkShare(shot, false);
        return share > 0.0 && share < 1.0;
      });
  const cv::Rect picture = pictureIn(halves);
  EXPECT_NEAR(picture.width, kClipSize.width, 2) << "one picture";

  Session::point(
      *window, {picture.x + picture.width / 4, picture.y + picture.height / 2});
  const cv::Mat quarter = session.captureUntil(
      *window,
      [&](const cv::Mat& shot) { return near(darkShare(shot, false), 0.25); });
  EXPECT_TRUE(near(darkShare(quarter, false), 0.25))
      << darkShare(quarter, false);

  Session::sendKeys(*window, "6");
  Session::point(*window, {picture.x + picture.width / 2,
                           picture.y + picture.height * 3 / 4});
  const cv::Mat across = session.captureUntil(
      *window,
      [&](const cv::Mat& shot) { return near(darkShare(shot, true), 0.75); });
  EXPECT_TRUE(near(darkShare(across, true), 0.75)) << darkShare(across, true);

  Session::sendKeys(*window, "t");
  const cv::Mat first = session.captureUntil(*window, [&](const cv::Mat& shot) {
    return darkShare(shot, false) == 1.0;
  });
  EXPECT_EQ(darkShare(first, false), 1.0) << "the first alone";
  Session::sendKeys(*window, "t");
  const cv::Mat second = session.captureUntil(
      *window,
      [&](const cv::Mat& shot) { return darkShare(shot, false) == 0.0; });
  EXPECT_EQ(darkShare(second, false), 0.0) << "the second alone";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace drs::e2e

namespace drs::e2e {
namespace {

TEST_F(EndToEnd, SpaceArrowsAndViewKeysActOnBothVideos) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const Reels paused = readReels(pauseOn(session, *window));
  ASSERT_GE(paused.firstIndex, 1);
  EXPECT_EQ(paused.firstIndex, paused.secondIndex) << "in step";
  const int shown = paused.firstIndex;

  struct Step {
    const char* key;
    int shown;
  };
  for (const Step& step : {Step{"Right", shown + 1}, Step{"Right", shown + 2},
                           Step{"Left", shown + 1}}) {
    Session::sendKeys(*window, step.key);
    const Reels reels =
        readReels(session.captureUntil(*window, [&](const cv::Mat& picture) {
          return readReels(picture).firstIndex == step.shown;
        }));
    EXPECT_EQ(reels.firstIndex, step.shown) << step.key;
    EXPECT_EQ(reels.secondIndex, step.shown) << step.key;
  }

  Session::sendKeys(*window, "4");
  const Reels stacked =
      readReels(session.captureUntil(*window, [](const cv::Mat& picture) {
        const Reels reels = readReels(picture);
        return reels.first && reels.second &&
               reels.second->y > reels.first->y + reels.first->height / 2;
      }));
  ASSERT_TRUE(stacked.first && stacked.second);
  EXPECT_GT(stacked.second->y, stacked.first->y)
      << "the second below the first, while paused";
  EXPECT_EQ(stacked.firstIndex, shown + 1) << "the same pair";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// While playing, an arrow seeks both three seconds (75 frames here) and
// play goes on from there, the pair in step all the while.
TEST_F(EndToEnd, ArrowsWhilePlayingSeekBothThreeSeconds) {
  constexpr double kFps = 25.0;
  constexpr int kSeekFrames = 75;
  constexpr int kSlackFrames = 3;  // a capture lands between two frames
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  session.captureUntil(*window, [](const cv::Mat& picture) {
    return readReels(picture).firstIndex >= static_cast<int>(kFps);
  });
  struct Seek {
    const char* key;
    int frames;
  };
  for (const Seek& seek :
       {Seek{"Right", kSeekFrames}, Seek{"Left", -kSeekFrames}}) {
    const double start = nowSeconds();
    const Reels before = readReels(session.capture(*window));
    ASSERT_EQ(before.firstIndex, before.secondIndex) << "in step";
    Session::sendKeys(*window, seek.key);
    const Reels after =
        readReels(session.captureUntil(*window, [&](const cv::Mat& picture) {
          const int moved = readReels(picture).firstIndex - before.firstIndex;
          return seek.frames > 0 ? moved > kSeekFrames - kSlackFrames
                                 : moved < 0;
        }));
    const int played = static_cast<int>(secondsSince(start) * kFps);
    const int moved = after.firstIndex - before.firstIndex;
    EXPECT_EQ(after.firstIndex, after.secondIndex) << seek.key;
    EXPECT_GE(moved, seek.frames - kSlackFrames) << seek.key;
    EXPECT_LE(moved, seek.frames + played + kSlackFrames) << seek.key;
  }
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// Thirty presses of an arrow at 25 a second, while paused: every press
// counts, back and then ahead again, and Space plays on from there.
TEST_F(EndToEnd, QuickPressesWhilePausedAllCount) {
  constexpr int kPresses = 30;
  Session session({clip("long-a.mp4"), clip("long-b.mp4")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  // Far from the key frame before: 64 frames apart in these clips.
  session.captureUntil(*window, [](const cv::Mat& picture) {
    return readReels(picture).firstIndex > 64 + kPresses + 20;
  });
  const Reels paused = readReels(pauseOn(session, *window));
  const int shown = paused.firstIndex;
  ASSERT_GT(shown, kPresses);
  // As a person drums them, and all at once: the window's library keeps
  // one key at a time for the program to read.
  struct Run {
    const char* key;
    int gapMs;
    int lands;
  };
  for (const Run& run :
       {Run{"Left", 40, shown - kPresses}, Run{"Right", 0, shown}}) {
    const std::size_t linesBefore = statusLines(session);
    Session::typeKeys(*window, repeatedKey(run.key, kPresses), run.gapMs);
    const Reels landed =
        readReels(session.captureUntil(*window, [&](const cv::Mat& picture) {
          return readReels(picture).firstIndex == run.lands;
        }));
    // Every press handled: a status line each, and the picture the last
    // one wants on screen.
    const Reels still =
        readReels(session.captureUntil(*window, [&](const cv::Mat& picture) {
          return statusLines(session) >= linesBefore + kPresses &&
                 readReels(picture).firstIndex == statusIndex(session.out());
        }));
    EXPECT_EQ(statusLines(session), linesBefore + kPresses) << run.key;
    EXPECT_EQ(landed.firstIndex, run.lands) << run.key;
    EXPECT_EQ(still.firstIndex, run.lands) << run.key << ": and stays";
    EXPECT_EQ(still.secondIndex, run.lands) << run.key;
  }
  Session::sendKeys(*window, "space");
  const Reels playing =
      readReels(session.captureUntil(*window, [&](const cv::Mat& picture) {
        return readReels(picture).firstIndex > shown + 2;
      }));
  EXPECT_GT(playing.firstIndex, shown) << "plays on from there";
  EXPECT_EQ(playing.firstIndex, playing.secondIndex);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// Bursts of random keys as a person drums them, on videos of two lengths
// whose key frames are far apart: after each burst, both videos show the
// same frame, a view key shows its view, and Esc ends the program.
TEST_F(EndToEnd, AStormOfKeysKeepsBothInStepAndEveryKeyCounts) {
  constexpr int kBursts = 6;
  constexpr int kBurstKeys = 15;
  constexpr int kPressGapMs = 0;
  ASSERT_NO_FATAL_FAILURE(writeLongGop("storm-a.mp4", 300, kFirstReel));
  ASSERT_NO_FATAL_FAILURE(writeLongGop("storm-b.mp4", 220, kSecondReel));
  Session session({clip("storm-a.mp4"), clip("storm-b.mp4")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  session.captureUntil(*window, showsBoth);
  const std::vector<std::string> keys = {
      "space", "Left", "Right", "Left", "Right", "1", "2", "3", "4", "f",
      "e",     "q",    "w",     "a",    "s",     "d", "z", "x", "c"};
  std::mt19937 random(20261221);
  for (int burst = 0; burst < kBursts; ++burst) {
    std::string typed;
    for (int press = 0; press < kBurstKeys; ++press)
      typed += keys[random() % keys.size()] + " ";
    // Back to the whole picture at normal speed, in view 1.
    typed += repeatedKey("q", 25) + "x 1";
    Session::typeKeys(*window, typed, kPressGapMs);
    const Reels first =
        readReels(session.captureUntil(*window, [](const cv::Mat& picture) {
          const Reels reels = readReels(picture);
          return reels.firstIndex >= 0 && !reels.second;
        }));
    EXPECT_GE(first.firstIndex, 0) << "burst " << burst << ": " << typed;
    EXPECT_FALSE(first.second) << "burst " << burst << ": view 1";
    Session::typeKeys(*window, "3", kPressGapMs);
    const Reels both =
        readReels(session.captureUntil(*window, [](const cv::Mat& picture) {
          const Reels reels = readReels(picture);
          return reels.firstIndex >= 0 && reels.firstIndex == reels.secondIndex;
        }));
    EXPECT_GE(both.firstIndex, 0) << "burst " << burst << ": view 3";
    EXPECT_EQ(both.firstIndex, both.secondIndex)
        << "burst " << burst << ": " << typed;
  }
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

TEST_F(EndToEnd, TheCloseButtonQuits) {
  Session session({clip("long-a.mp4"), clip("long-b.mp4")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  session.captureUntil(*window, [&](const cv::Mat&) {
    return session.out().find(kStatusStart) != std::string::npos;
  });
  Session::closeWindow(*window);
  const Finished run = session.finish();
  EXPECT_EQ(run.status, 0);
}

TEST_F(EndToEnd, TwoSizesInBothFitModes) {
  Session session({clip("a.avi"), clip("small.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const Reels scaled = readReels(pauseOn(session, *window));
  ASSERT_TRUE(scaled.first && scaled.second);
  EXPECT_NEAR(scaled.second->height, scaled.first->height, 3)
      << "stretched to the common size";
  EXPECT_EQ(scaled.firstIndex, scaled.secondIndex);

  const std::size_t linesBefore = statusLines(session);
  Session::sendKeys(*window, "f");
  ASSERT_TRUE(waitUntil([&] { return statusLines(session) > linesBefore; },
                        kStartSeconds))
      << "f handled";
  EXPECT_NEAR(readReels(session.capture(*window)).second->height,
              scaled.first->height, 3)
      << "the pair on screen keeps its fit until the next frame";
  Session::sendKeys(*window, "Right");
  const Reels centred =
      readReels(session.captureUntil(*window, [&](const cv::Mat& picture) {
        return readReels(picture).firstIndex == scaled.firstIndex + 1;
      }));
  ASSERT_TRUE(centred.first && centred.second);
  EXPECT_NEAR(centred.second->height * 2, centred.first->height, 4)
      << "its own size, centred";
  const double firstMiddle = centred.first->y + centred.first->height / 2.0;
  EXPECT_NEAR(centred.second->y + centred.second->height / 2.0, firstMiddle, 3);
  EXPECT_EQ(centred.secondIndex, centred.firstIndex);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// Whether the frame shows a bright cell at each of kProbes points across the
// rectangle; points too near a cell's edge are left out (-1).
std::vector<int> expectedProfile(int index, const cv::Rect& rect,
                                 int frameWidth) {
  std::vector<int> profile;
  for (int probe = 0; probe < kProbes; ++probe) {
    const double x = rect.x + (probe + 0.5) * rect.width / kProbes;
    const double cell = x * fixtures::kIndexBits / frameWidth;
    const double fromEdge =
        std::abs(cell - std::round(cell)) * frameWidth / fixtures::kIndexBits;
    profile.push_back(
        fromEdge < kEdgePixels ? -1 : (index >> static_cast<int>(cell)) & 1);
  }
  return profile;
}

// The same probes across a reel's slot in a capture.
std::vector<int> shownProfile(const cv::Mat& picture, int reel,
                              const std::vector<int>& expected) {
  std::vector<int> profile;
  const std::optional<cv::Rect> slot = fixtures::findReel(picture, reel);
  if (!slot) return profile;
  for (int probe = 0; probe < kProbes; ++probe) {
    const int x =
        slot->x + static_cast<int>((probe + 0.5) * slot->width / kProbes);
    const auto& pixel = picture.at<cv::Vec3b>(slot->y + slot->height / 2, x);
    profile.push_back(expected[probe] < 0                    ? -1
                      : fixtures::isBrightPixel(pixel, reel) ? 1
                                                             : 0);
  }
  return profile;
}

// Steps a paused pair ahead, one frame at a time, each step on screen
// before the next key, up to the index given; the index shown.
int stepAheadTo(const Session& session, const std::string& window, int shown,
                int index) {
  for (; shown < index; ++shown) {
    Session::sendKeys(window, "Right");
    session.captureUntil(window, [&](const cv::Mat& picture) {
      return readReels(picture).firstIndex == shown + 1;
    });
  }
  return shown;
}

// A model of the player with a pair of this size on screen, for the shown
// rectangle the same keys give in process.
void holdPairOf(PlayerState& model, cv::Size size) {
  for (VideoState& video : model.videos)
    video.frame = Frame::fromPicture(cv::Mat(size, CV_8UC3));
}

// Waits for both videos to show the profile, and expects that they do;
// the picture last captured.
cv::Mat expectBothShow(const Session& session, const std::string& window,
                       const std::vector<int>& expected,
                       const PictureState& model) {
  cv::Mat picture = session.captureUntil(window, [&](const cv::Mat& shot) {
    return shownProfile(shot, kFirstReel, expected) == expected &&
           shownProfile(shot, kSecondReel, expected) == expected;
  });
  EXPECT_EQ(shownProfile(picture, kFirstReel, expected), expected)
      << model.viewRect;
  EXPECT_EQ(shownProfile(picture, kSecondReel, expected), expected)
      << model.viewRect;
  return picture;
}

TEST_F(EndToEnd, ZoomAndPanShowTheSameRegionOfBoth) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  int shown = readReels(pauseOn(session, *window)).firstIndex;
  ASSERT_GE(shown, 0);
  shown = stepAheadTo(session, *window, shown, kLowestContrastIndex);

  // The region that the same keys give in process, pass by pass.
  const std::vector<std::pair<const char*, int>> keys = {
      {"e", 'e'}, {"e", 'e'}, {"e", 'e'}, {"e", 'e'}, {"e", 'e'}, {"e", 'e'},
      {"d", 'd'}, {"d", 'd'}, {"d", 'd'}, {"d", 'd'}, {"w", 'w'}};
  PlayerState model;
  holdPairOf(model, kClipSize);
  std::string typed;
  for (const auto& [name, code] : keys) {
    applyKey(model.intent, Facts{}, code);
    placeViewRect(model);
    typed += std::string(name) + " ";
  }
  const std::vector<int> expected =
      expectedProfile(shown, model.picture.viewRect, kClipSize.width);
  Session::sendKeys(*window, typed);
  const Reels reels =
      readReels(expectBothShow(session, *window, expected, model.picture));
  ASSERT_TRUE(reels.first && reels.second);
  EXPECT_NEAR(reels.first->width, reels.second->width, 2) << "both slots alike";
  EXPECT_NEAR(static_cast<double>(reels.first->width) / reels.first->height,
              static_cast<double>(model.picture.viewRect.width) /
                  model.picture.viewRect.height,
              0.05);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// The wheel over the first video and a drag with the left button move
// both videos alike, exactly as the program's own zoom and pan do: the
// window's own view of the picture never zooms.
TEST_F(EndToEnd, TheWheelAndADragMoveBothAlikeAndNothingElseZooms) {
  Session session({clip("a.avi"), clip("b.avi")});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  int shown = readReels(pauseOn(session, *window)).firstIndex;
  ASSERT_GE(shown, 0);
  shown = stepAheadTo(session, *window, shown, kLowestContrastIndex);
  const Reels whole =
      readReels(session.captureUntil(*window, [&](const cv::Mat& shot) {
        return readReels(shot).firstIndex == shown;
      }));
  ASSERT_TRUE(whole.first);
  ASSERT_NEAR(whole.first->width, kClipSize.width, 2) << "shown at 1:1";
  constexpr int kNotches = 6;
  const cv::Point wheelAt(whole.first->x + 80, whole.first->y + 120);
  const cv::Point dragFrom(whole.first->x + 100, whole.first->y + 100);
  const cv::Point dragTo(whole.first->x + 60, whole.first->y + 100);

  PlayerState model;
  holdPairOf(model, kClipSize);
  zoomAbout(model.intent, kClipSize, {80.5F, 120.5F}, kNotches);
  placeViewRect(model);
  const cv::Rect zoomed = model.picture.viewRect;
  beginDrag(model.intent, {100, 100},
            static_cast<double>(zoomed.width) / kClipSize.width);
  drs::dragTo(model.intent, kClipSize, {60, 100});
  placeViewRect(model);
  const std::vector<int> expected =
      expectedProfile(shown, model.picture.viewRect, kClipSize.width);

  Session::wheel(*window, wheelAt, kNotches);
  Session::drag(*window, dragFrom, dragTo);
  const Reels reels =
      readReels(expectBothShow(session, *window, expected, model.picture));
  ASSERT_TRUE(reels.first && reels.second);
  EXPECT_NEAR(reels.first->width, reels.second->width, 2) << "both alike";
  EXPECT_NEAR(reels.first->height, kClipSize.height, 2)
      << "the window's own view did not zoom";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// 5 shows what differs, mid grey where the two agree; i adds the labels
// in a band below, and leaves every pixel of the picture as it was.
TEST_F(EndToEnd, FiveShowsTheDifferenceAndTheLabelsCoverNothing) {
  const std::string copy = clip("a-again.avi");
  ASSERT_TRUE(fixtures::runFfmpeg("-i " + clip("a.avi") + " -c copy " + copy));
  Session session({clip("a.avi"), copy});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  // Paused: a picture that stays as it is. Both slots show the first
  // video's reel, so its index is read in the left slot alone: across
  // both, the right slot's cells would read as the higher bits.
  pauseOn(session, *window, [](const cv::Mat& shot) {
    return readReels(shot(cv::Rect(0, 0, shot.cols / 2, shot.rows))).firstIndex;
  });
  Session::sendKeys(*window, "5");
  const auto allGrey = [](const cv::Mat& shot) {
    cv::Mat grey;
    cv::inRange(shot, cv::Scalar::all(127), cv::Scalar::all(129), grey);
    return cv::countNonZero(grey) == static_cast<int>(grey.total());
  };
  const cv::Mat difference = session.captureUntil(*window, allGrey);
  EXPECT_TRUE(allGrey(difference)) << "a video against itself: no difference";
  EXPECT_NEAR(difference.cols, kClipSize.width, 2) << "one picture";

  Session::sendKeys(*window, "3");
  const cv::Mat plain = session.captureUntil(*window, [&](const cv::Mat& shot) {
    return shot.cols > difference.cols * 3 / 2;
  });
  Session::sendKeys(*window, "i");
  const cv::Mat labelled = session.captureUntil(
      *window, [&](const cv::Mat& shot) { return shot.rows > plain.rows; });
  ASSERT_GT(labelled.rows, plain.rows);
  EXPECT_EQ(cv::norm(labelled.rowRange(0, plain.rows), plain, cv::NORM_INF),
            0.0)
      << "the labels cover no pixel of the videos";
  EXPECT_GT(
      cv::norm(labelled.rowRange(plain.rows, labelled.rows), cv::NORM_INF),
      0.0);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace drs::e2e
