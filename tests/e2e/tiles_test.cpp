// The real program under X: k draws the map of where the pair differs over
// both videos, and j zooms to the tile where they differ most.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>

#include "tests/e2e/session.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

// A flat grey first and the same with a white box in one tile: column 7,
// row 2 (448 to 511 across, 128 to 191 down), every frame alike.
constexpr char kSize[] = "640x360";
constexpr char kBox[] = "drawbox=x=460:y=140:w=40:h=40:color=white:t=fill";
constexpr double kTileCentreX = 480.0 / 640.0;
constexpr double kTileShare = 64.0 / 640.0;  // of a video's width
// j's zoom for 360 lines: three 64-line tiles across them.
constexpr double kJumpedZoom = 360.0 / (3 * 64);
// Far from any grey of the picture, and from the legend's row at the top.
constexpr int kRedOverOthers = 60;
constexpr double kLegendShare = 0.1;  // of the picture's height
constexpr int kDark = 20;             // below it, the window's black margin
constexpr int kWhite = 240;           // the box, before any tint

// The red of the worst tile's tint, within one video's part of the
// picture: its bounding box as shares of that part's width.
struct Tinted {
  double centre = 0.0;
  double width = 0.0;
  bool found = false;
};

Tinted tintedIn(const cv::Mat& part) {
  cv::Mat channels[3];
  cv::split(part, channels);
  cv::Mat red = (channels[2] > channels[1] + kRedOverOthers) &
                (channels[2] > channels[0] + kRedOverOthers);
  red.rowRange(0, static_cast<int>(part.rows * kLegendShare)).setTo(0);
  Tinted tinted;
  if (cv::countNonZero(red) == 0) return tinted;
  const cv::Rect box = cv::boundingRect(red);
  tinted.found = true;
  tinted.centre = (box.x + box.width / 2.0) / part.cols;
  tinted.width = static_cast<double>(box.width) / part.cols;
  return tinted;
}

// Both videos' parts of the window's picture, side by side, its black
// margin left out.
std::pair<Tinted, Tinted> tintedInBoth(const cv::Mat& shot) {
  cv::Mat grey;
  cv::cvtColor(shot, grey, cv::COLOR_BGR2GRAY);
  const cv::Rect picture = cv::boundingRect(grey > kDark);
  if (picture.width < 2) return {};
  const cv::Mat shown = shot(picture);
  const int half = shown.cols / 2;
  return {tintedIn(shown.colRange(0, half)),
          tintedIn(shown.colRange(half, 2 * half))};
}

class TileMapInAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay())
      GTEST_SKIP() << "needs an X display with xdotool and import";
    ASSERT_TRUE(fixtures::runFfmpeg(
        std::string("-f lavfi -i color=c=0x404040:size=") + kSize +
        ":rate=25 -frames:v 250 -c:v ffv1 " + first));
    ASSERT_TRUE(fixtures::runFfmpeg("-i " + first + " -vf " + kBox +
                                    " -c:v ffv1 " + second));
  }

  fixtures::TempDir dir;
  std::string first = dir.file("a.mkv");
  std::string second = dir.file("b.mkv");
};

TEST_F(TileMapInAWindow, KShowsTheMapAndJZoomsToTheDifferingTile) {
  Session session({first, second});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const auto mapped = [](const cv::Mat& shot) {
    const auto [left, right] = tintedInBoth(shot);
    return left.found && right.found;
  };
  // Keys go once the pair is on screen, as a person's would: the white
  // box of the second shows.
  const auto boxShown = [](const cv::Mat& shot) {
    cv::Mat white;
    cv::inRange(shot, cv::Scalar::all(kWhite), cv::Scalar::all(255), white);
    return cv::countNonZero(white) > 0;
  };
  ASSERT_TRUE(boxShown(session.captureUntil(*window, boxShown, kStartSeconds)));
  Session::sendKeys(*window, "k");
  const auto [left, right] =
      tintedInBoth(session.captureUntil(*window, mapped, kStartSeconds));
  ASSERT_TRUE(left.found && right.found) << "k shows the map over both";
  EXPECT_NEAR(left.centre, kTileCentreX, 0.02);
  EXPECT_NEAR(right.centre, kTileCentreX, 0.02);
  EXPECT_NEAR(left.width, kTileShare, 0.02);

  Session::sendKeys(*window, "k");
  const cv::Mat plain = session.captureUntil(
      *window, [&](const cv::Mat& shot) { return !mapped(shot); },
      kStartSeconds);
  EXPECT_FALSE(mapped(plain)) << "k again takes it away";

  // The tile in the middle of the view, as wide as the zoom makes it.
  Session::sendKeys(*window, "j");
  const auto zoomed = [&](const cv::Mat& shot) {
    const auto [zoomedLeft, zoomedRight] = tintedInBoth(shot);
    return zoomedLeft.found && zoomedRight.found &&
           zoomedLeft.width > kTileShare * (kJumpedZoom - 0.25);
  };
  const auto [jumpedLeft, jumpedRight] =
      tintedInBoth(session.captureUntil(*window, zoomed, kStartSeconds));
  ASSERT_TRUE(jumpedLeft.found && jumpedRight.found) << "j shows the map";
  EXPECT_NEAR(jumpedLeft.width, kTileShare * kJumpedZoom, 0.03);
  EXPECT_NEAR(jumpedRight.width, kTileShare * kJumpedZoom, 0.03);
  // Held at the right edge: the view ends there, 299 to 640 of 640.
  const double heldCentre =
      (480.0 - (640.0 - 640.0 / kJumpedZoom)) / (640.0 / kJumpedZoom);
  EXPECT_NEAR(jumpedLeft.centre, heldCentre, 0.03);
  EXPECT_NEAR(jumpedRight.centre, heldCentre, 0.03);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace drs::e2e
