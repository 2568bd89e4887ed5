// The real program's window against FFmpeg's conversion of the same
// frames: an untagged rendition beside its tagged source is shown by the
// source's tags, and a matrix set for the second video alone is the one
// it is shown by.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>

#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

const cv::Size kSource(1280, 720);
const cv::Size kRendition(480, 270);
constexpr int kFrames = 25;
// A pixel further off than this in any channel counts as off; at most
// this share of the picture may be: the edges of the bars, enlarged, may
// fall a pixel away from where the tool places them.
constexpr int kMostLevelsOff = 8;
constexpr double kMostShareOff = 0.02;

bool writeBars(const std::string& path, cv::Size size, bool tagged) {
  return fixtures::writeColourBars(path, size.width, size.height, kFrames,
                                   tagged);
}

// The clip's first frame as FFmpeg's tool converts it with this matrix
// from limited range (as `ffmpeg -pix_fmt rgb24` does), then enlarged to
// `size` in sharp blocks, as the program enlarges a video two times and
// more.
cv::Mat toolsPicture(const fixtures::TempDir& dir, const std::string& clip,
                     const std::string& matrix, cv::Size size) {
  const std::string png = dir.file("tool-" + matrix + ".png");
  if (!fixtures::runFfmpeg(
          "-i " + clip + " -frames:v 1 -vf scale=in_color_matrix=" + matrix +
          ":in_range=tv:out_range=pc,format=rgb24,"
          "scale=" +
          std::to_string(size.width) + ":" + std::to_string(size.height) +
          ":flags=neighbor " + png))
    return {};
  return cv::imread(png, cv::IMREAD_COLOR);
}

double shareOff(const cv::Mat& shown, const cv::Mat& tool) {
  return fixtures::shareApart(shown, tool, kMostLevelsOff);
}

class ColourTags : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay())
      GTEST_SKIP() << "needs an X display with xdotool and import";
  }

  // Waits until the window shows the picture within the share, and gives
  // the share of the last capture.
  static double shownShareOff(const Session& session, const std::string& window,
                              const cv::Mat& tool) {
    const cv::Mat shown = session.captureUntil(window, [&](const cv::Mat& s) {
      return shareOff(s, tool) <= kMostShareOff;
    });
    return shareOff(shown, tool);
  }

  fixtures::TempDir dir;
};

// The rendition alone (view 2) at the source's size, as the tool shows it
// by BT.709: by BT.601, the guess for its own size, 75 % of it was off.
TEST_F(ColourTags, AnUntaggedRenditionIsShownByItsSourcesTags) {
  const std::string source = dir.file("source.mkv");
  const std::string rendition = dir.file("rendition.mkv");
  ASSERT_TRUE(writeBars(source, kSource, true));
  ASSERT_TRUE(writeBars(rendition, kRendition, false));
  const cv::Mat tool = toolsPicture(dir, rendition, "bt709", kSource);
  ASSERT_FALSE(tool.empty());
  Session session({source, rendition, "-v=2"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  EXPECT_LE(shownShareOff(session, *window, tool), kMostShareOff);
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

// --matrix=,601 shows the second video by BT.601 over its BT.709 tag, and
// leaves the first as tagged.
TEST_F(ColourTags, AMatrixSetForTheSecondAloneIsTheOneItIsShownBy) {
  const std::string clip = dir.file("tagged.mkv");
  ASSERT_TRUE(writeBars(clip, kSource, true));
  const cv::Mat as601 = toolsPicture(dir, clip, "bt601", kSource);
  const cv::Mat as709 = toolsPicture(dir, clip, "bt709", kSource);
  ASSERT_FALSE(as601.empty() || as709.empty());
  ASSERT_GT(shareOff(as601, as709), 10 * kMostShareOff)
      << "the two matrices tell apart";
  Session session({clip, clip, "-v=2", "--matrix=,601"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window);
  EXPECT_LE(shownShareOff(session, *window, as601), kMostShareOff)
      << "the second";
  Session::sendKeys(*window, "1");
  EXPECT_LE(shownShareOff(session, *window, as709), kMostShareOff)
      << "the first";
  Session::sendKeys(*window, "Escape");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace drs::e2e
