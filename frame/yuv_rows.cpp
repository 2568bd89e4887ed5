#include "frame/yuv_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libswscale/swscale.h>
}

#include "frame/simd.h"

#if defined(DRS_X86_VECTORS)
#include <immintrin.h>
#endif

namespace drs {
namespace {

// The coefficients' fraction: at 13 bits the largest (Cb's part of blue,
// 2.14 for BT.2020 at limited range) still fits a signed 16-bit weight,
// and a component's rounding error stays under a thirtieth of a level.
constexpr int kFractionBits = 13;
constexpr double kOne = 1 << kFractionBits;
constexpr int kChromaZero = 128;
constexpr int kLimitedBlack = 16;
// The scaler's own units: its table is in 1/65536, and limited range
// spreads 219 luma and 224 chroma steps over 255.
constexpr double kTableUnit = 65536.0;
constexpr double kLumaSteps = 219.0;
constexpr double kChromaSteps = 224.0;
constexpr double kFullSteps = 255.0;
constexpr int kPixelsPerStep = 16;
constexpr int kChannels = 3;

// Each component's weights for (Y' - black, Cb - 128, Cr - 128), as whole
// numbers in 1/8192.
struct Weights {
  int luma;
  int redFromCr;
  int greenFromCb;  // negative, as both of green's are
  int greenFromCr;
  int blueFromCb;
  int black;
};

Weights weightsOf(const YuvMatrix& matrix) {
  // crv, cbu, cgu, cgv: the scaler's table for limited range chroma.
  const int* table = sws_getCoefficients(matrix.matrix);
  const double chroma = matrix.fullRange ? kChromaSteps / kFullSteps : 1.0;
  const double luma = matrix.fullRange ? 1.0 : kFullSteps / kLumaSteps;
  const auto weight = [](double value) {
    return static_cast<int>(std::lround(value * kOne));
  };
  return {weight(luma),
          weight(table[0] / kTableUnit * chroma),
          weight(-table[2] / kTableUnit * chroma),
          weight(-table[3] / kTableUnit * chroma),
          weight(table[1] / kTableUnit * chroma),
          matrix.fullRange ? 0 : kLimitedBlack};
}

std::uint8_t clampedComponent(int scaled) {
  const int value = (scaled + (1 << (kFractionBits - 1))) >> kFractionBits;
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

void convertPixel(int y, int cb, int cr, const Weights& w, std::uint8_t* bgr) {
  const int luma = w.luma * (y - w.black);
  cb -= kChromaZero;
  cr -= kChromaZero;
  bgr[0] = clampedComponent(luma + w.blueFromCb * cb);
  bgr[1] = clampedComponent(luma + w.greenFromCb * cb + w.greenFromCr * cr);
  bgr[2] = clampedComponent(luma + w.redFromCr * cr);
}

#if defined(DRS_X86_VECTORS)

// The shuffles that spread a register of blue, green or red bytes into
// the three registers of interleaved BGR that sixteen pixels fill.
using ByteMask = std::array<std::int8_t, 16>;
constexpr ByteMask spreadMask(int outRegister, int channel) {
  ByteMask mask{};
  for (int at = 0; at < 16; ++at) {
    const int byte = 16 * outRegister + at;
    mask[static_cast<std::size_t>(at)] =
        byte % kChannels == channel ? static_cast<std::int8_t>(byte / kChannels)
                                    : std::int8_t{-1};
  }
  return mask;
}

// For each of the three registers written, the masks of blue, green, red.
constexpr std::array<ByteMask, 9> spreadMasks() {
  std::array<ByteMask, 9> masks{};
  std::size_t at = 0;
  for (int part = 0; part < kChannels; ++part) {
    for (int channel = 0; channel < kChannels; ++channel)
      masks[at++] = spreadMask(part, channel);
  }
  return masks;
}
constexpr std::array<ByteMask, 9> kSpreadMasks = spreadMasks();

struct Spread {
  __m128i masks[9];
};

DRS_SSSE3 Spread loadSpread() {
  Spread spread{};
  for (std::size_t at = 0; at < kSpreadMasks.size(); ++at) {
    spread.masks[at] = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(kSpreadMasks[at].data()));
  }
  return spread;
}

// Two components' weighted sum over pairs of 16-bit values, rounded to
// whole levels: four pixels.
DRS_SSSE3 __m128i weighedFour(__m128i pairs, __m128i weights) {
  const __m128i half = _mm_set1_epi32(1 << (kFractionBits - 1));
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), half),
                        kFractionBits);
}

struct VectorWeights {
  __m128i red;       // (Y', Cr') pairs
  __m128i blue;      // (Y', Cb') pairs
  __m128i green;     // (Cb', Cr') pairs, added to the luma's part
  __m128i lumaOnly;  // (Y', Cb') pairs
};

DRS_SSSE3 __m128i pairedWeights(int first, int second) {
  return _mm_set1_epi32(
      static_cast<int>((static_cast<std::uint32_t>(second) << 16) |
                       (static_cast<std::uint32_t>(first) & 0xFFFFU)));
}

DRS_SSSE3 VectorWeights vectorWeightsOf(const Weights& w) {
  return {
      pairedWeights(w.luma, w.redFromCr), pairedWeights(w.luma, w.blueFromCb),
      pairedWeights(w.greenFromCb, w.greenFromCr), pairedWeights(w.luma, 0)};
}

// Green's three terms, the luma's and both chroma's, rounded once: four
// pixels.
DRS_SSSE3 __m128i greenFour(__m128i lumaCb, __m128i cbCr,
                            const VectorWeights& w) {
  const __m128i half = _mm_set1_epi32(1 << (kFractionBits - 1));
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(lumaCb, w.lumaOnly),
                                    _mm_madd_epi16(cbCr, w.green));
  return _mm_srai_epi32(_mm_add_epi32(sum, half), kFractionBits);
}

struct Components {
  __m128i blue;
  __m128i green;
  __m128i red;
};

// Eight pixels' components as 16-bit values, from their 16-bit Y', Cb'
// and Cr' (black and the chroma's zero taken off).
DRS_SSSE3 Components convertEight(__m128i luma, __m128i cb, __m128i cr,
                                  const VectorWeights& w) {
  const __m128i lumaCbLow = _mm_unpacklo_epi16(luma, cb);
  const __m128i lumaCbHigh = _mm_unpackhi_epi16(luma, cb);
  const __m128i lumaCrLow = _mm_unpacklo_epi16(luma, cr);
  const __m128i lumaCrHigh = _mm_unpackhi_epi16(luma, cr);
  return {_mm_packs_epi32(weighedFour(lumaCbLow, w.blue),
                          weighedFour(lumaCbHigh, w.blue)),
          _mm_packs_epi32(greenFour(lumaCbLow, _mm_unpacklo_epi16(cb, cr), w),
                          greenFour(lumaCbHigh, _mm_unpackhi_epi16(cb, cr), w)),
          _mm_packs_epi32(weighedFour(lumaCrLow, w.red),
                          weighedFour(lumaCrHigh, w.red))};
}

// The 16 bytes of each component, interleaved as BGR into 48 bytes.
DRS_SSSE3 void storeInterleaved(__m128i blue, __m128i green, __m128i red,
                                const Spread& spread, std::uint8_t* into) {
  for (std::ptrdiff_t part = 0; part < kChannels; ++part) {
    const __m128i* masks = spread.masks + kChannels * part;
    const __m128i bytes =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(blue, masks[0]),
                                  _mm_shuffle_epi8(green, masks[1])),
                     _mm_shuffle_epi8(red, masks[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + 16 * part), bytes);
  }
}

struct Row {
  const std::uint8_t* luma;
  const std::uint8_t* cb;
  const std::uint8_t* cr;
  std::uint8_t* bgr;
};

DRS_SSSE3 void convertRow(const Row& row, int width, const Weights& weights,
                          const VectorWeights& w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i black =
      _mm_set1_epi16(static_cast<std::int16_t>(weights.black));
  const __m128i chromaZero = _mm_set1_epi16(kChromaZero);
  const Spread spread = loadSpread();
  int at = 0;
  for (; at + kPixelsPerStep <= width; at += kPixelsPerStep) {
    const auto load = [](const std::uint8_t* from) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    };
    const __m128i luma = load(row.luma + at);
    const __m128i cb = load(row.cb + at);
    const __m128i cr = load(row.cr + at);
    const Components low =
        convertEight(_mm_sub_epi16(_mm_unpacklo_epi8(luma, zero), black),
                     _mm_sub_epi16(_mm_unpacklo_epi8(cb, zero), chromaZero),
                     _mm_sub_epi16(_mm_unpacklo_epi8(cr, zero), chromaZero), w);
    const Components high =
        convertEight(_mm_sub_epi16(_mm_unpackhi_epi8(luma, zero), black),
                     _mm_sub_epi16(_mm_unpackhi_epi8(cb, zero), chromaZero),
                     _mm_sub_epi16(_mm_unpackhi_epi8(cr, zero), chromaZero), w);
    storeInterleaved(_mm_packus_epi16(low.blue, high.blue),
                     _mm_packus_epi16(low.green, high.green),
                     _mm_packus_epi16(low.red, high.red), spread,
                     row.bgr + std::ptrdiff_t{kChannels} * at);
  }
  for (; at < width; ++at) {
    convertPixel(row.luma[at], row.cb[at], row.cr[at], weights,
                 row.bgr + std::ptrdiff_t{kChannels} * at);
  }
}

#endif

}  // namespace

bool convertYuv444(const AVFrame& frame, const YuvMatrix& matrix,
                   cv::Mat& picture, RowBands* bands) {
  if (frame.format != AV_PIX_FMT_YUV444P || !ssse3Here() ||
      picture.type() != CV_8UC3 || picture.cols != frame.width ||
      picture.rows != frame.height)
    return false;
#if defined(DRS_X86_VECTORS)
  const Weights weights = weightsOf(matrix);
  const VectorWeights vectors = vectorWeightsOf(weights);
  const auto row = [&](int y) {
    const auto rowOf = [&frame, y](int plane) {
      return frame.data[plane] +
             static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
    };
    convertRow({rowOf(0), rowOf(1), rowOf(2), picture.ptr<std::uint8_t>(y)},
               frame.width, weights, vectors);
  };
  if (bands != nullptr) {
    bands->run(frame.height, row);
    return true;
  }
  for (int y = 0; y < frame.height; ++y) row(y);
  return true;
#else
  return false;
#endif
}

}  // namespace drs
