// HDR and BT.2020 shown through linear light, against FFmpeg's own chain
// (zscale to linear light and BT.709's primaries, its tonemap filter with
// the same curve, zscale to BT.709) on clips of flat patches coded as PQ,
// HLG and BT.2020 SDR: at most 2 % of the picture more than 8 levels off.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "frame/convert.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/patches.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

using fixtures::Patches;
constexpr double kMostLevelsOff = 8.0;
constexpr double kMostShareOff = 0.02;

// PQ's signal, in 16 bits, of 1000, 400, 203, 100 and 20 nits (by ST
// 2084's formula), as greys; then colours among them.
constexpr Patches kPq{{{49271, 49271, 49271},
                       {42767, 42767, 42767},
                       {38055, 38055, 38055},
                       {33297, 33297, 33297},
                       {23397, 23397, 23397},
                       {42767, 23397, 23397},
                       {23397, 38055, 23397},
                       {23397, 23397, 42767},
                       {45000, 40000, 30000},
                       {30000, 45000, 20000}}};
// HLG's signal from its top to its shadows, and colours.
constexpr Patches kHlg{{{62000, 62000, 62000},
                        {49000, 49000, 49000},
                        {39000, 39000, 39000},
                        {26000, 26000, 26000},
                        {9000, 9000, 9000},
                        {52000, 20000, 20000},
                        {20000, 45000, 20000},
                        {20000, 20000, 52000},
                        {50000, 42000, 30000},
                        {30000, 50000, 15000}}};

// BT.2020 SDR: saturated colours outside BT.709's, and greys.
constexpr Patches kBt2020Sdr{{{60000, 60000, 60000},
                              {40000, 40000, 40000},
                              {20000, 20000, 20000},
                              {60000, 10000, 10000},
                              {10000, 60000, 10000},
                              {10000, 10000, 60000},
                              {50000, 45000, 8000},
                              {8000, 45000, 50000},
                              {45000, 30000, 20000},
                              {30000, 20000, 45000}}};

bool writePatchClip(const Patches& patches, const std::string& transfer,
                    const std::string& extra, const fixtures::TempDir& dir,
                    const std::string& clip) {
  return fixtures::writePatchClip(patches, transfer, extra,
                                  dir.file("patches.rgb"), clip);
}

cv::Mat toolsFrame(const std::string& clip, const std::string& filters,
                   const fixtures::TempDir& dir) {
  return fixtures::toolsFrame(clip, filters, dir.file("tool.bgr"));
}

std::string toneMapChain(const std::string& curve) {
  return "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=" +
         curve + ":desat=0,zscale=t=bt709:m=bt709:r=full";
}

// The share of pixels with a component more than kMostLevelsOff apart.
double shareOff(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat apart;
  cv::absdiff(a, b, apart);
  cv::Mat most = apart.reshape(1, static_cast<int>(apart.total()));
  cv::reduce(most, most, 1, cv::REDUCE_MAX);
  return static_cast<double>(cv::countNonZero(most > kMostLevelsOff)) /
         static_cast<double>(apart.total());
}

cv::Mat oursThroughLight(const std::string& clip, ToneCurve curve,
                         bool throughLight = true) {
  Frame frame;
  if (!testing::readFirstFrame(clip, frame)) return {};
  FrameConverter converter;
  return converter.whole(frame, {throughLight, curve}).clone();
}

struct CurveCase {
  const char* name;
  ToneCurve curve;
};

class ToneMapped : public ::testing::TestWithParam<CurveCase> {};

TEST_P(ToneMapped, PqAndHlgAsFfmpegsChainTakesThem) {
  const fixtures::TempDir dir;
  const std::string pq = dir.file("pq.mkv");
  const std::string hlg = dir.file("hlg.mkv");
  ASSERT_TRUE(writePatchClip(kPq, "smpte2084", ":max-cll=1000,400", dir, pq));
  ASSERT_TRUE(writePatchClip(kHlg, "arib-std-b67", "", dir, hlg));
  for (const std::string& clip : {pq, hlg}) {
    SCOPED_TRACE(clip);
    const cv::Mat tool = toolsFrame(clip, toneMapChain(GetParam().name), dir);
    ASSERT_FALSE(tool.empty());
    const cv::Mat ours = oursThroughLight(clip, GetParam().curve);
    ASSERT_EQ(ours.size(), tool.size());
    EXPECT_LE(shareOff(ours, tool), kMostShareOff);
    // The coded values as they are would not pass.
    EXPECT_GT(shareOff(oursThroughLight(clip, GetParam().curve, false), tool),
              kMostShareOff);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FfmpegsCurves, ToneMapped,
    ::testing::Values(CurveCase{"hable", ToneCurve::Hable},
                      CurveCase{"mobius", ToneCurve::Mobius},
                      CurveCase{"reinhard", ToneCurve::Reinhard},
                      CurveCase{"clip", ToneCurve::Clip}),
    [](const auto& info) { return std::string(info.param.name); });

// 4:2:0 goes through the scaler's 16-bit R'G'B' and its table: each
// patch's inside (its edges are the two scalers' chroma filters) as the
// tool's chain renders it.
TEST(ToneMappedThroughTheScaler, FourTwoZeroAsFfmpegsChainTakesIt) {
  const fixtures::TempDir dir;
  const std::string clip = dir.file("pq420.mkv");
  ASSERT_TRUE(fixtures::writePatchClip(kPq, "smpte2084", ":max-cll=1000,400",
                                       dir.file("patches.rgb"), clip, 1,
                                       "yuv420p10le"));
  cv::Mat tool = toolsFrame(clip, toneMapChain("hable"), dir);
  cv::Mat ours = oursThroughLight(clip, ToneCurve::Hable);
  ASSERT_FALSE(tool.empty());
  ASSERT_EQ(ours.size(), tool.size());
  constexpr int kEdge = 4;
  cv::Mat inside = cv::Mat::zeros(ours.size(), CV_8U);
  for (int at = 0; at < static_cast<int>(kPq.size()); ++at) {
    const cv::Point centre = fixtures::patchCentre(at);
    const int half = fixtures::kPatchPixels / 2 - kEdge;
    inside(cv::Rect(centre.x - half, centre.y - half, 2 * half, 2 * half))
        .setTo(1);
  }
  EXPECT_LE(shareOff(ours.setTo(0, inside == 0), tool.setTo(0, inside == 0)),
            kMostShareOff);
}

TEST(Bt2020Sdr, InBt709sPrimariesAsZscaleTakesThem) {
  const fixtures::TempDir dir;
  const std::string clip = dir.file("bt2020.mkv");
  ASSERT_TRUE(writePatchClip(kBt2020Sdr, "bt2020-10", "", dir, clip));
  // Through the tool's RGB in float, as the HDR chain goes: given the
  // Y'CbCr clip, zscale keeps Y'CbCr out, which the tool's own conversion
  // to rgb24 then takes by another matrix.
  const cv::Mat tool = toolsFrame(
      clip,
      "zscale=t=linear,format=gbrpf32le,zscale=p=bt709,zscale=t=bt709:r=full",
      dir);
  ASSERT_FALSE(tool.empty());
  const cv::Mat ours = oursThroughLight(clip, ToneCurve::Bt2390);
  ASSERT_EQ(ours.size(), tool.size());
  EXPECT_LE(shareOff(ours, tool), kMostShareOff);
  EXPECT_GT(shareOff(oursThroughLight(clip, ToneCurve::Bt2390, false), tool),
            kMostShareOff);
}

// The grey patches' centres (1000, 400, 203, 100 and 20 nits) against
// figures from outside: for hable, FFmpeg's chain's own; for BT.2390,
// which FFmpeg's tonemap filter lacks, the EETF's formula worked through
// by hand (peak 1000, 203 nits shown as SDR white, then BT.1886's gamma
// 2.4, as zscale's t=bt709 encodes), within 2 levels, as the 10-bit coding
// moves each patch's light by a few nits.
TEST(ToneMappedGreys, AtTheFiguresOfTheirCurves) {
  const fixtures::TempDir dir;
  const std::string pq = dir.file("pq.mkv");
  ASSERT_TRUE(writePatchClip(kPq, "smpte2084", ":max-cll=1000,400", dir, pq));
  struct Figures {
    ToneCurve curve;
    std::array<int, fixtures::kPatchesAcross> greys;
  };
  for (const Figures& figures :
       {Figures{ToneCurve::Hable, {255, 226, 195, 159, 88}},
        Figures{ToneCurve::Bt2390, {255, 250, 230, 189, 97}}}) {
    SCOPED_TRACE(nameOf(figures.curve));
    const cv::Mat ours = oursThroughLight(pq, figures.curve);
    ASSERT_FALSE(ours.empty());
    for (int at = 0; at < fixtures::kPatchesAcross; ++at) {
      const auto& centre = ours.at<cv::Vec3b>(fixtures::patchCentre(at));
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[c], figures.greys[at], 2) << "patch " << at;
    }
  }
}

// The label's words for each way a frame is shown.
TEST(RenderingNote, SaysHowEachFrameIsShown) {
  ColourTags pq;
  pq.transfer = AVCOL_TRC_SMPTE2084;
  pq.primaries = AVCOL_PRI_BT2020;
  ColourTags hlg = pq;
  hlg.transfer = AVCOL_TRC_ARIB_STD_B67;
  hlg.peakNits = 600.0;
  ColourTags wide;
  wide.primaries = AVCOL_PRI_BT2020;
  const ColourTags sdr;
  const Rendering light{true, ToneCurve::Bt2390};
  const Rendering coded{false, ToneCurve::Bt2390};
  EXPECT_EQ(renderingNote(pq, light), "PQ -> SDR bt2390, peak 1000");
  EXPECT_EQ(renderingNote(pq, coded), "PQ shown without tone mapping");
  EXPECT_EQ(renderingNote(hlg, {true, ToneCurve::Hable}),
            "HLG -> SDR hable, peak 600");
  EXPECT_EQ(renderingNote(wide, light), "BT.2020 -> BT.709");
  EXPECT_EQ(renderingNote(wide, coded), "BT.2020 shown as BT.709");
  EXPECT_EQ(renderingNote(sdr, light), "");
}

}  // namespace
}  // namespace drs
