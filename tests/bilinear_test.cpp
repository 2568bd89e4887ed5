// The bilinear step against the vision library's INTER_LINEAR, which
// places pixels the same way: within a level everywhere, on noise (every
// pixel its own) at the sizes a window shows, at odd sizes where the
// vectors' tails and the edges meet, and on parts of larger pictures.

#include "frame/bilinear.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

// A generator of the test's own: the process's would leave other tests'
// pictures changed by these.
cv::Mat noise(cv::Size size, cv::RNG& random) {
  cv::Mat picture(size, CV_8UC3);
  random.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

TEST(ResizeBilinear, KeepsWithinALevelOfTheLibrarysBilinear) {
  cv::RNG random;
  struct Case {
    cv::Size from;
    cv::Size to;
  };
  for (const Case& c : {
           Case{{1280, 720}, {816, 459}},  // 720p beside 1080p, shown
           Case{{960, 540}, {816, 459}},   // 1080p halved, shown
           Case{{1919, 1079}, {1001, 563}},
           Case{{100, 50}, {173, 91}},  // enlarged, under two times
           Case{{7, 5}, {5, 3}},
           Case{{9, 9}, {1, 1}},
           Case{{1, 1}, {3, 2}},
           Case{{2, 3}, {6, 1}},
           Case{{33, 17}, {23, 13}},
       }) {
    const cv::Mat source = noise(c.from, random);
    cv::Mat ours(c.to, CV_8UC3);
    cv::Mat theirs;
    resizeBilinear(source, ours);
    cv::resize(source, theirs, c.to, 0, 0, cv::INTER_LINEAR);
    EXPECT_LE(cv::norm(ours, theirs, cv::NORM_INF), 1.0)
        << c.from << " to " << c.to;
  }
}

// A part of a picture, into a part of another: each row where its own
// step puts it, and nothing written outside the part.
TEST(ResizeBilinear, ReadsAndWritesPartsOfPictures) {
  cv::RNG random;
  const cv::Mat whole = noise({400, 300}, random);
  const cv::Mat part = whole(cv::Rect(13, 7, 301, 211));
  cv::Mat canvas(200, 300, CV_8UC3, cv::Scalar(1, 2, 3));
  const cv::Rect placed(5, 9, 204, 141);  // whole vectors to its edge
  cv::Mat into = canvas(placed);
  resizeBilinear(part, into);
  cv::Mat theirs;
  cv::resize(part, theirs, placed.size(), 0, 0, cv::INTER_LINEAR);
  EXPECT_LE(cv::norm(canvas(placed), theirs, cv::NORM_INF), 1.0);
  cv::Mat outside = canvas.clone();
  outside(placed).setTo(cv::Scalar(1, 2, 3));
  EXPECT_EQ(
      cv::norm(outside, cv::Mat(canvas.size(), CV_8UC3, cv::Scalar(1, 2, 3)),
               cv::NORM_INF),
      0.0);
}

}  // namespace
}  // namespace drs
