#include <gtest/gtest.h>

#include <vector>

#include "platform/picture_fit.h"
#include "platform/window_life.h"

namespace drs {
namespace {

TEST(FittedWindowSize, OwnSizeWhereItFitsElseScaledDownKeepingTheShape) {
  struct Case {
    cv::Size picture, screen, window;
  };
  for (const Case& c : {
           Case{{640, 240}, {1920, 1080}, {640, 240}},
           Case{{3840, 1080}, {1920, 1080}, {1632, 459}},  // side by side 1080p
           Case{{1920, 2160}, {1920, 1080}, {816, 918}},   // stacked 1080p
           Case{{8192, 2160}, {1920, 1080}, {1632, 430}},
           Case{{4000, 1}, {1920, 1080}, {1632, 1}},  // never below a pixel
           Case{{5000, 3000}, {0, 0}, {5000, 3000}},  // the screen unknown
           // Small pictures: enlarged by whole multiples to 320 and more
           // along the longer side.
           Case{{7, 5}, {1920, 1080}, {322, 230}},
           Case{{17, 9}, {1920, 1080}, {323, 171}},
           Case{{34, 9}, {1920, 1080}, {340, 90}},    // side by side
           Case{{17, 18}, {1920, 1080}, {306, 324}},  // stacked
           Case{{319, 10}, {1920, 1080}, {638, 20}},
           Case{{320, 10}, {1920, 1080}, {320, 10}},
           Case{{1, 1}, {0, 0}, {320, 320}},
       }) {
    EXPECT_EQ(fittedWindowSize(c.picture, c.screen), c.window) << c.picture;
  }
}

}  // namespace
}  // namespace drs

namespace drs {
namespace {

TEST(ShownSize, TheLargestOfThePicturesShapeInTheArea) {
  struct Case {
    cv::Size picture, area, shown;
  };
  for (const Case& c : {
           Case{{3840, 1080}, {1632, 459}, {1632, 459}},  // same shape: exactly
           Case{{3840, 1080}, {1632, 450}, {1600, 450}},  // its own shape
           Case{{1920, 2160}, {1632, 459}, {408, 459}},   // view 3 to view 4
           Case{{192, 108}, {1632, 918}, {1632, 918}},  // zoomed: enlarged here
           // Zoomed by 1.1: within a pixel of the area, which it then fills.
           Case{{1745, 981}, {1920, 1080}, {1920, 1080}},
           Case{{640, 240}, {1000, 300}, {800, 300}},  // a window made wider
           Case{{640, 240}, {0, 0}, {640, 240}},       // no area yet
       }) {
    EXPECT_EQ(shownSize(c.picture, c.area), c.shown)
        << c.picture << " in " << c.area;
  }
}

TEST(PlaceOnBlack, CentresThePictureAtItsShapeOnBlack) {
  const cv::Mat white(2, 4, CV_8UC3, cv::Scalar::all(255));
  cv::Mat scaled;
  cv::Mat canvas(8, 8, CV_8UC3, cv::Scalar::all(77));  // memory reused
  placeOnBlack(white, {8, 8}, scaled, canvas);
  ASSERT_EQ(canvas.size(), cv::Size(8, 8));
  cv::Mat expected(8, 8, CV_8UC3, cv::Scalar::all(0));
  expected.rowRange(2, 6).setTo(cv::Scalar::all(255));
  EXPECT_EQ(cv::norm(canvas, expected, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace drs

namespace drs {
namespace {

// Readings of the window's visibility, one after another, and whether each
// tells the window closed. A close button pressed comes before the reading
// that carries the same index.
TEST(WindowLife, ClosedOnlyOnceSeenOpenOrByTheCloseButton) {
  struct Case {
    const char* name;
    std::vector<bool> visible;
    int closeButtonAt;  // -1: never pressed
    std::vector<bool> closed;
  };
  for (const Case& c : {
           Case{"not mapped yet",
                {false, false, false},
                -1,
                {false, false, false}},
           Case{"mapped late, then closed",
                {false, false, true, false},
                -1,
                {false, false, false, true}},
           Case{"open at once", {true, true}, -1, {false, false}},
           Case{"the close button before the first map",
                {false, false},
                1,
                {false, true}},
           Case{"the close button while it still reads open",
                {true, true},
                1,
                {false, true}},
       }) {
    WindowLife life;
    for (size_t reading = 0; reading < c.visible.size(); ++reading) {
      if (static_cast<int>(reading) == c.closeButtonAt)
        life.closeButtonPressed();
      EXPECT_EQ(life.closedNow(c.visible[reading]), c.closed[reading])
          << c.name << ", reading " << reading;
    }
  }
}

}  // namespace
}  // namespace drs
