#include "platform/png.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

namespace drs {
namespace {

// Every sample as it was, read back by the image library's own PNG reader:
// 8 and 16 bits, colour and grey, and pictures over many stored blocks.
TEST(StoredPng, ReadsBackSampleForSample) {
  // The library reads PNG where it writes it.
  if (!cv::haveImageWriter(".png")) GTEST_SKIP() << "no PNG reader here";
  cv::RNG random(7);
  for (const int type : {CV_8UC3, CV_16UC3, CV_8UC1, CV_16UC1}) {
    for (const cv::Size size :
         {cv::Size(1, 1), cv::Size(37, 5), cv::Size(640, 360)}) {
      cv::Mat picture(size, type);
      random.fill(picture, cv::RNG::UNIFORM, 0,
                  CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
      const std::vector<unsigned char> file = storedPng(picture);
      ASSERT_FALSE(file.empty());
      const cv::Mat read = cv::imdecode(file, cv::IMREAD_UNCHANGED);
      ASSERT_EQ(read.type(), type) << size;
      ASSERT_EQ(read.size(), size);
      EXPECT_EQ(cv::norm(read, picture, cv::NORM_INF), 0.0) << size;
    }
  }
  EXPECT_TRUE(storedPng(cv::Mat(2, 2, CV_32FC3)).empty());
}

}  // namespace
}  // namespace drs
