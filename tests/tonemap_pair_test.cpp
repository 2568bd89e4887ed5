// A pair of one HDR and one SDR video shown alike: both through linear
// light, the SDR one as FFmpeg's tool shows it, the HDR one tone-mapped;
// and the difference view on the coded values, whatever the others show.

#include <gtest/gtest.h>

#include <string>

#include "frame/convert.h"
#include "present/layout.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/patches.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

const cv::Size kSize(320, 128);
// Lossless 8-bit BT.709 4:4:4 (so that no chroma filter enters) through
// the table against the tool's own conversion: its rounding alone.
constexpr double kMostSdrLevelsOff = 1.0;

// A clip of the tool's test pattern, tagged as the transfer says.
bool writeClip(const std::string& path, const std::string& format,
               const std::string& tags) {
  return fixtures::runFfmpeg(
      "-f lavfi -i testsrc2=size=320x128:rate=25 -frames:v 2 -vf format=" +
      format + " -c:v ffv1 " + tags + " " + path);
}

struct Pair {
  Frame hdr;
  Frame sdr;
};

Composition sideBySide(int viewMode, const Rendering& rendering) {
  Composition how = compositionFor(viewMode, cv::Rect({0, 0}, kSize), kSize,
                                   kSize, FitPicture());
  how.rendering = rendering;
  return how;
}

cv::Mat composed(const Composition& how, const Pair& pair) {
  ConverterPair converters = convertersFor(2);
  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;
  composeFrames(how, pair.hdr, pair.sdr, converters, display, slot1, slot2);
  return display.clone();
}

class OneHdrOneSdr : public ::testing::Test {
 protected:
  void SetUp() override {
    hdrClip_ = dir_.file("pq.mkv");
    sdrClip_ = dir_.file("sdr.mkv");
    ASSERT_TRUE(writeClip(hdrClip_, "yuv420p10le",
                          "-color_primaries bt2020 -colorspace bt2020nc "
                          "-color_trc smpte2084"));
    ASSERT_TRUE(writeClip(sdrClip_, "yuv444p",
                          "-color_primaries bt709 -colorspace bt709 "
                          "-color_trc bt709"));
    readers_[0] = testing::readFirstFrame(hdrClip_, pair_.hdr);
    readers_[1] = testing::readFirstFrame(sdrClip_, pair_.sdr);
    ASSERT_TRUE(readers_[0] && readers_[1]);
  }

  fixtures::TempDir dir_;
  std::string hdrClip_;
  std::string sdrClip_;
  std::unique_ptr<Reader> readers_[2];
  Pair pair_;
};

TEST_F(OneHdrOneSdr, BothGoThroughLightAndTheSdrOneShowsAsTheToolShowsIt) {
  const Rendering light{true, ToneCurve::Hable};
  const cv::Mat display = composed(sideBySide(Horizontal, light), pair_);
  const cv::Mat shownHdr = display(cv::Rect({0, 0}, kSize));
  const cv::Mat shownSdr = display(cv::Rect({kSize.width, 0}, kSize));
  FrameConverter alone;
  EXPECT_EQ(testing::mostApart(shownHdr, alone.whole(pair_.hdr, light)), 0.0);
  const cv::Mat tool = fixtures::toolsFrame(
      sdrClip_,
      "scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags=bicubic+"
      "accurate_rnd",
      dir_.file("tool.bgr"), kSize);
  ASSERT_FALSE(tool.empty());
  EXPECT_LE(testing::mostApart(shownSdr, tool), kMostSdrLevelsOff);
  // And the HDR one is not shown as coded.
  EXPECT_GT(testing::mostApart(shownHdr, alone.whole(pair_.hdr)),
            kMostSdrLevelsOff);
}

TEST_F(OneHdrOneSdr, TheDifferenceStaysOnTheCodedValues) {
  const cv::Mat throughLight =
      composed(sideBySide(Difference, {true, ToneCurve::Hable}), pair_);
  const cv::Mat coded = composed(sideBySide(Difference, {}), pair_);
  EXPECT_EQ(testing::mostApart(throughLight, coded), 0.0);
}

}  // namespace
}  // namespace drs
