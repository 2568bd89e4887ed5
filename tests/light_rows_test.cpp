// The rows that show frames through linear light, against the chain they
// hold computed in double precision, on random samples: four-wide and
// eight-wide vectors, a row's last pixels; and the threads that take
// their bands.

#include "frame/light_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/row_bands.h"
#include "frame/tonemap.h"

namespace drs {
namespace {

// Three whole blocks of the widest vectors and 13 pixels more.
constexpr int kWidth = 109;
constexpr int kRows = 600;

cv::Mat randomSamples(int bits) {
  cv::Mat samples(kRows, kWidth, CV_16UC3);
  cv::RNG random(7);
  random.fill(samples, cv::RNG::UNIFORM, 0, 1 << bits);
  return samples;
}

struct Apart {
  int most = 0;
  int pastOne = 0;
};

// How far the picture shown is from the exact chain, for R'G'B' coded in
// the scaler's 16 bits (BGR, as the picture's order is).
Apart apartFromChain(const ColourTags& tags, ToneCurve curve,
                     const cv::Mat& coded, const cv::Mat& shown) {
  Apart apart;
  for (int y = 0; y < coded.rows; ++y) {
    for (int x = 0; x < coded.cols; ++x) {
      const auto in = coded.at<cv::Vec3w>(y, x);
      const cv::Vec3d exact =
          shownSignal(tags, curve, cv::Vec3d(in[2], in[1], in[0]) / 65535.0);
      const auto out = shown.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) {
        const int off = std::abs(
            out[c] - static_cast<int>(std::lround(exact[2 - c] * 255.0)));
        apart.most = std::max(apart.most, off);
        apart.pastOne += off > 1 ? 1 : 0;
      }
    }
  }
  return apart;
}

TEST(LightRows, KeepToTheExactChainForEveryCurveAndTransfer) {
  ColourTags pq;
  pq.transfer = AVCOL_TRC_SMPTE2084;
  pq.primaries = AVCOL_PRI_BT2020;
  ColourTags hlg = pq;
  hlg.transfer = AVCOL_TRC_ARIB_STD_B67;
  ColourTags wide;
  wide.primaries = AVCOL_PRI_BT2020;
  const cv::Mat coded = randomSamples(16);
  RowBands bands(4);
  for (const auto& [tags, curve] : {std::pair{pq, ToneCurve::Bt2390},
                                    {pq, ToneCurve::Hable},
                                    {hlg, ToneCurve::Mobius},
                                    {pq, ToneCurve::Reinhard},
                                    {pq, ToneCurve::Clip},
                                    {wide, ToneCurve::Bt2390}}) {
    ToneTable table;
    table.prepare(tags, curve);
    cv::Mat shown;
    table.apply(coded, shown, &bands);
    const Apart apart = apartFromChain(tags, curve, coded, shown);
    // A table's step where the curve is steepest moves a level or two.
    EXPECT_LE(apart.most, 8) << nameOf(curve);
    EXPECT_LE(apart.pastOne, coded.total() * 3 / 10000) << nameOf(curve);
  }
}

// A frame's own 4:4:4 samples go through the widest vectors where the
// processor has them, and R'G'B' through four-wide ones: the same
// samples both ways come out alike.
TEST(LightRows, PlanesAndInterleavedSamplesComeOutAlike) {
  const cv::Mat interleaved = randomSamples(10);
  std::vector<cv::Mat> planes;
  cv::split(interleaved, planes);
  ColourTags tags;
  tags.transfer = AVCOL_TRC_SMPTE2084;
  tags.primaries = AVCOL_PRI_BT2020;
  tags.matrix = AVCOL_SPC_BT2020_NCL;
  tags.format = AV_PIX_FMT_YUV444P10LE;
  ToneTable table;
  ASSERT_TRUE(table.preparePlanes(tags, ToneCurve::Bt2390));
  const LightRows& rows = table.rows();
  cv::Mat fromPlanes(kRows, kWidth, CV_8UC3);
  cv::Mat fromInterleaved(kRows, kWidth, CV_8UC3);
  for (int y = 0; y < kRows; ++y) {
    mapLightRow(
        rows,
        {planes[0].ptr<std::uint16_t>(y), planes[1].ptr<std::uint16_t>(y),
         planes[2].ptr<std::uint16_t>(y)},
        1, kWidth, fromPlanes.ptr<std::uint8_t>(y));
    const auto* in = interleaved.ptr<std::uint16_t>(y);
    mapLightRow(rows, {in, in + 1, in + 2}, 3, kWidth,
                fromInterleaved.ptr<std::uint8_t>(y));
  }
  cv::Mat apart;
  cv::absdiff(fromPlanes, fromInterleaved, apart);
  double most = 0.0;
  cv::minMaxLoc(apart.reshape(1), nullptr, &most);
  EXPECT_LE(most, 1.0);
  EXPECT_GT(cv::countNonZero(fromPlanes.reshape(1)), 0);
}

TEST(RowBands, TakeEveryRowOnceWhateverTheRowsAndThreads) {
  for (const int threads : {1, 2, 7}) {
    RowBands bands(threads);
    for (const int rows : {0, 1, 15, 16, 33, 200, 31, 1000, 64}) {
      std::vector<std::atomic<int>> taken(static_cast<std::size_t>(rows));
      bands.run(rows, [&](int y) { ++taken[static_cast<std::size_t>(y)]; });
      for (int y = 0; y < rows; ++y)
        ASSERT_EQ(taken[static_cast<std::size_t>(y)], 1)
            << rows << " rows on " << threads << " threads, row " << y;
    }
  }
}

}  // namespace
}  // namespace drs
