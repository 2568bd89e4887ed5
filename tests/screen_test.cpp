#include "platform/screen.h"

#include <gtest/gtest.h>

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
           Case{{7, 5}, {1920, 1080}, {7, 5}},
           Case{{4000, 1}, {1920, 1080}, {1632, 1}},  // never below a pixel
           Case{{5000, 3000}, {0, 0}, {5000, 3000}},  // the screen unknown
       }) {
    EXPECT_EQ(fittedWindowSize(c.picture, c.screen), c.window) << c.picture;
  }
}

}  // namespace
}  // namespace drs

namespace drs {
namespace {

TEST(ShownSize, WhereTheWindowShowedTheLastPictureInThisOnesShape) {
  struct Case {
    cv::Size picture, lastShown, handed;
  };
  for (const Case& c : {
           Case{{3840, 1080}, {1632, 459}, {1632, 459}},  // same shape: exactly
           Case{{3840, 1080}, {1632, 458}, {1628, 458}},  // its own shape
           Case{{1920, 2160}, {1632, 459}, {408, 459}},   // view 3 to view 4
           Case{{192, 108}, {1632, 918}, {1632, 918}},  // zoomed: enlarged here
           Case{{640, 240}, {640, 240}, {640, 240}},
           Case{{640, 240}, {0, 0}, {640, 240}},  // nowhere shown yet
       }) {
    EXPECT_EQ(shownSize(c.picture, c.lastShown), c.handed)
        << c.picture << " in " << c.lastShown;
  }
}

}  // namespace
}  // namespace drs
