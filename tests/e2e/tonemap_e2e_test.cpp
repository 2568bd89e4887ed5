// The real program under X: a PQ clip shown tone-mapped as FFmpeg's chain
// renders it; y shows its coded values as the tool converts them as if
// SDR, and y again the tone-mapped picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>

#include "tests/e2e/session.h"
#include "tests/fixtures/patches.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

// Greys of 1000, 400, 203, 100 and 20 nits in PQ's 16-bit signal, and
// colours among them.
constexpr fixtures::Patches kPq{{{49271, 49271, 49271},
                                 {42767, 42767, 42767},
                                 {38055, 38055, 38055},
                                 {33297, 33297, 33297},
                                 {23397, 23397, 23397},
                                 {42767, 23397, 23397},
                                 {23397, 38055, 23397},
                                 {23397, 23397, 42767},
                                 {45000, 40000, 30000},
                                 {30000, 45000, 20000}}};
constexpr int kFrames = 25;
// A patch's centre in the window against the tool's: the window may scale
// the picture, but a flat patch's middle keeps its colour.
constexpr double kMostLevelsOff = 3.0;
// Darker than any patch: where the picture's black margin ends.
constexpr int kMargin = 10;

// Whether each patch's centre in the shot is the reference's, the
// picture found as the part of the shot brighter than its margin.
bool showsPatchesOf(const cv::Mat& shot, const cv::Mat& reference) {
  if (shot.empty() || reference.empty()) return false;
  cv::Mat grey;
  cv::cvtColor(shot, grey, cv::COLOR_BGR2GRAY);
  const cv::Rect picture = cv::boundingRect(grey > kMargin);
  if (picture.empty()) return false;
  for (int at = 0; at < static_cast<int>(kPq.size()); ++at) {
    const cv::Point centre = fixtures::patchCentre(at);
    const cv::Point shown(
        picture.x + centre.x * picture.width / reference.cols,
        picture.y + centre.y * picture.height / reference.rows);
    const auto& a = shot.at<cv::Vec3b>(shown);
    const auto& b = reference.at<cv::Vec3b>(centre);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a[c] - b[c]) > kMostLevelsOff) return false;
    }
  }
  return true;
}

TEST(ToneMapKey, YShowsTheCodedValuesAndBack) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display with xdotool";
  const fixtures::TempDir dir;
  const std::string clip = dir.file("pq.mkv");
  ASSERT_TRUE(fixtures::writePatchClip(kPq, "smpte2084", ":max-cll=1000,400",
                                       dir.file("patches.rgb"), clip, kFrames));
  const cv::Mat toneMapped = fixtures::toolsFrame(
      clip,
      "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:"
      "desat=0,zscale=t=bt709:m=bt709:r=full",
      dir.file("mapped.bgr"));
  const cv::Mat coded = fixtures::toolsFrame(
      clip,
      "scale=in_color_matrix=bt2020:in_range=tv:out_range=pc:flags=bicubic+"
      "accurate_rnd",
      dir.file("coded.bgr"));
  ASSERT_FALSE(toneMapped.empty() || coded.empty());
  ASSERT_FALSE(showsPatchesOf(coded, toneMapped)) << "the two must differ";

  Session session({clip, clip, "-v=1", "--start=0", "--tonemap=hable"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  const auto shows = [](const cv::Mat& reference) {
    return [&reference](const cv::Mat& shot) {
      return showsPatchesOf(shot, reference);
    };
  };
  EXPECT_TRUE(
      shows(toneMapped)(session.captureUntil(*window, shows(toneMapped))));
  Session::sendKeys(*window, "y");
  EXPECT_TRUE(shows(coded)(session.captureUntil(*window, shows(coded))));
  Session::sendKeys(*window, "y");
  EXPECT_TRUE(
      shows(toneMapped)(session.captureUntil(*window, shows(toneMapped))));
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace drs::e2e
