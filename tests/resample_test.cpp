#include "frame/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

cv::Mat checkerboard(cv::Size size) {
  cv::Mat board(size, CV_8UC1);
  for (int y = 0; y < board.rows; ++y) {
    for (int x = 0; x < board.cols; ++x)
      board.at<unsigned char>(y, x) = (x + y) % 2 == 0 ? 0 : 255;
  }
  return board;
}

// A one-pixel checkerboard enlarged two times or more stays black and
// white blocks, and shrunk two times or more turns an even grey; in
// between it is blended, as before.
TEST(PlaceInto, SharpBlocksEnlargedAndEvenGreyShrunk) {
  const auto onlyBlackAndWhite = [](const cv::Mat& picture) {
    return cv::countNonZero((picture != 0) & (picture != 255)) == 0;
  };
  const auto evenGrey = [](const cv::Mat& picture) {
    double lowest = 0.0;
    double highest = 0.0;
    cv::minMaxLoc(picture, &lowest, &highest);
    return lowest >= 120.0 && highest <= 135.0;
  };
  const cv::Mat small = checkerboard({4, 4});
  for (const cv::Size size :
       {cv::Size(8, 8), cv::Size(10, 9), cv::Size(40, 40)}) {
    cv::Mat enlarged(size, CV_8UC1);
    placeInto(small, enlarged);
    EXPECT_TRUE(onlyBlackAndWhite(enlarged)) << size;
  }
  cv::Mat blended(cv::Size(6, 6), CV_8UC1);
  placeInto(small, blended);
  EXPECT_FALSE(onlyBlackAndWhite(blended));

  const cv::Mat large = checkerboard({1001, 600});
  for (const cv::Size size :
       {cv::Size(500, 300), cv::Size(373, 224), cv::Size(97, 58)}) {
    cv::Mat shrunk(size, CV_8UC1);
    placeInto(large, shrunk);
    EXPECT_TRUE(evenGrey(shrunk)) << size;
  }
}

// Each pixel tells where it lies: its column in the first channel, its
// row in the second. Bilinear resampling and two-by-two averaging give a
// ramp back exactly wherever their taps stay inside it, so a destination
// pixel tells the source position its centre was taken from.
cv::Mat ramp(cv::Size size) {
  cv::Mat picture(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(
          static_cast<unsigned char>(x), static_cast<unsigned char>(y), 90);
  }
  return picture;
}

// The source position, on its pixel grid, of a destination pixel's centre.
cv::Point2d sourceOf(const cv::Rect2d& region, cv::Size to, int x, int y) {
  return {region.x + (x + 0.5) * region.width / to.width - 0.5,
          region.y + (y + 0.5) * region.height / to.height - 0.5};
}

// Between pixels, past the edges onto black, and shrunk by two or more
// through halvings: every pixel lands where the region maps it, to within
// a level, and what maps well past the source is black.
TEST(PlaceRegion, EachPixelFromWhereTheRegionMapsIt) {
  struct Case {
    cv::Rect2d region;
    cv::Size to;
    Beyond beyond;
  };
  const cv::Mat source = ramp({240, 200});
  for (const Case& c :
       {Case{{10.5, 20.25, 100.0, 60.0}, {150, 90}, Beyond::Edge},
        Case{{33.3, 7.7, 120.6, 90.1}, {97, 71}, Beyond::Edge},
        Case{{0.0, 0.0, 240.0, 200.0}, {55, 47}, Beyond::Edge},
        Case{{12.75, 3.5, 201.0, 180.0}, {61, 40}, Beyond::Edge},
        Case{{-40.5, -30.0, 320.0, 260.0}, {211, 173}, Beyond::Black},
        Case{{-40.0, -30.0, 320.0, 260.0}, {160, 130}, Beyond::Black},
        Case{{-100.25, -50.5, 480.0, 400.0}, {101, 87}, Beyond::Black}}) {
    cv::Mat placed(c.to, CV_8UC3);
    placeRegion(source, c.region, c.beyond, placed);
    // Halving leaves out an odd last pixel, its average of two by two
    // reaches half a source pixel on either side of a centre, and each
    // rounds half a level up.
    const double halvings = std::floor(std::log2(
        std::min(c.region.width / c.to.width, c.region.height / c.to.height)));
    const double reach = halvings >= 1.0 ? std::pow(2.0, halvings) : 1.0;
    const double levels = 1.0 + 0.5 * std::max(0.0, halvings);
    for (int y = 0; y < c.to.height; ++y) {
      for (int x = 0; x < c.to.width; ++x) {
        const cv::Point2d at = sourceOf(c.region, c.to, x, y);
        const cv::Vec3b got = placed.at<cv::Vec3b>(y, x);
        const bool inside = at.x >= reach && at.y >= reach &&
                            at.x <= source.cols - 1 - reach &&
                            at.y <= source.rows - 1 - reach;
        const bool outside = at.x < -reach || at.y < -reach ||
                             at.x > source.cols - 1 + reach ||
                             at.y > source.rows - 1 + reach;
        if (inside) {
          ASSERT_NEAR(got[0], at.x, levels)
              << c.region << " at " << x << "," << y;
          ASSERT_NEAR(got[1], at.y, levels)
              << c.region << " at " << x << "," << y;
        } else if (outside && c.beyond == Beyond::Black) {
          ASSERT_EQ(got, cv::Vec3b(0, 0, 0))
              << c.region << " at " << x << "," << y;
        }
      }
    }
  }
}

// Enlarged two times or more between pixels, each source pixel is still a
// sharp block of its own value.
TEST(PlaceRegion, SharpBlocksBetweenPixels) {
  const cv::Mat source = ramp({40, 30});
  cv::Mat placed(cv::Size(200, 150), CV_8UC3);
  placeRegion(source, {5.5, 3.25, 20.0, 15.0}, Beyond::Edge, placed);
  for (int y = 0; y < placed.rows; ++y) {
    for (int x = 0; x < placed.cols; ++x) {
      const cv::Point2d at =
          sourceOf({5.5, 3.25, 20.0, 15.0}, placed.size(), x, y);
      const cv::Vec3b got = placed.at<cv::Vec3b>(y, x);
      ASSERT_LE(std::abs(got[0] - at.x), 0.5 + 1e-9) << x << "," << y;
      ASSERT_LE(std::abs(got[1] - at.y), 0.5 + 1e-9) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace drs
