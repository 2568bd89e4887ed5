#include "frame/bilinear.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "frame/simd.h"

#if defined(DRS_X86_VECTORS)
#include <immintrin.h>
#endif

namespace drs {
namespace {

// The weights' unit, as the library's INTER_LINEAR has it.
constexpr int kWeightBits = 11;
constexpr int kWeightOne = 1 << kWeightBits;
// Rows blended are kept at 15 bits (a level is 128), which the pass across
// multiplies by its own weights within 32 bits.
constexpr int kBlendShift = 4;
constexpr int kAcrossShift = 2 * kWeightBits - kBlendShift;
constexpr int kChannels = 3;
// Pixels a vector of the pass across finishes at once, and the elements
// the last pixel's load reads past its row.
constexpr int kPixelsPerStore = 4;
constexpr int kLoadPastRow = 8;
constexpr std::size_t kWeightsPerPixel = 8;  // a vector of 16-bit weights
// Rows shown that share one blended row's buffer: few enough chunks
// still spread over the threads, and an allocation a row would cost a
// good part of the step.
constexpr int kRowsPerChunk = 32;

// One output position on one axis: its two source pixels and the second's
// weight.
struct Tap {
  int first;
  int second;
  int weight;
};

// Pixel centres onto pixel centres, clamped at the edges to the edge
// pixel alone, as the library's INTER_LINEAR places them.
std::vector<Tap> tapsFor(int from, int to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int at = 0; at < to; ++at) {
    const auto centre = static_cast<float>((at + 0.5) * scale - 0.5);
    int first = static_cast<int>(std::floor(centre));
    float fraction = centre - static_cast<float>(first);
    if (first < 0) {
      first = 0;
      fraction = 0.0F;
    }
    if (first >= from - 1) {
      first = from - 1;
      fraction = 0.0F;
    }
    taps[static_cast<std::size_t>(at)] = {
        first, std::min(first + 1, from - 1),
        static_cast<int>(std::lround(fraction * kWeightOne))};
  }
  return taps;
}

#if defined(DRS_X86_VECTORS)

// Eight elements of two rows, widened, blended by their weights.
DRS_SSSE3 __m128i blendEight(__m128i upper, __m128i lower, __m128i weights) {
  const __m128i half = _mm_set1_epi32(1 << (kBlendShift - 1));
  const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(upper, lower), weights);
  const __m128i high =
      _mm_madd_epi16(_mm_unpackhi_epi16(upper, lower), weights);
  return _mm_packs_epi32(
      _mm_srai_epi32(_mm_add_epi32(low, half), kBlendShift),
      _mm_srai_epi32(_mm_add_epi32(high, half), kBlendShift));
}

// Both rows' weights, paired as a multiply of pairs takes them.
int pairedWeights(int weight) {
  return static_cast<int>((static_cast<std::uint32_t>(weight) << 16) |
                          static_cast<std::uint32_t>(kWeightOne - weight));
}

// The same as blendEight, sixteen elements at once.
DRS_AVX2 __m256i blendSixteen(__m256i upper, __m256i lower, __m256i weights) {
  const __m256i half = _mm256_set1_epi32(1 << (kBlendShift - 1));
  const __m256i low =
      _mm256_madd_epi16(_mm256_unpacklo_epi16(upper, lower), weights);
  const __m256i high =
      _mm256_madd_epi16(_mm256_unpackhi_epi16(upper, lower), weights);
  return _mm256_packs_epi32(
      _mm256_srai_epi32(_mm256_add_epi32(low, half), kBlendShift),
      _mm256_srai_epi32(_mm256_add_epi32(high, half), kBlendShift));
}

// The elements of blendRows that AVX2 takes, thirty-two a step: how many.
DRS_AVX2 int blendRowsWide(const std::uint8_t* top, const std::uint8_t* bottom,
                           int weight, int count, std::int16_t* into) {
  const __m256i weights = _mm256_set1_epi32(pairedWeights(weight));
  int at = 0;
  for (; at + 32 <= count; at += 32) {
    for (int half = 0; half < 32; half += 16) {
      const __m256i upper = _mm256_cvtepu8_epi16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at + half)));
      const __m256i lower = _mm256_cvtepu8_epi16(_mm_loadu_si128(
          reinterpret_cast<const __m128i*>(bottom + at + half)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(into + at + half),
                          blendSixteen(upper, lower, weights));
    }
  }
  return at;
}

// Two source rows blended into 15-bit values, four elements a multiply.
DRS_SSSE3 void blendRows(const std::uint8_t* top, const std::uint8_t* bottom,
                         int weight, int count, bool wide, std::int16_t* into) {
  const __m128i weights = _mm_set1_epi32(pairedWeights(weight));
  const __m128i zero = _mm_setzero_si128();
  int at = wide ? blendRowsWide(top, bottom, weight, count, into) : 0;
  for (; at + 16 <= count; at += 16) {
    const __m128i upper =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
    const __m128i lower =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + at),
                     blendEight(_mm_unpacklo_epi8(upper, zero),
                                _mm_unpacklo_epi8(lower, zero), weights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + at + 8),
                     blendEight(_mm_unpackhi_epi8(upper, zero),
                                _mm_unpackhi_epi8(lower, zero), weights));
  }
  for (; at < count; ++at) {
    into[at] = static_cast<std::int16_t>((top[at] * (kWeightOne - weight) +
                                          bottom[at] * weight +
                                          (1 << (kBlendShift - 1))) >>
                                         kBlendShift);
  }
}

int acrossOne(const std::int16_t* blended, const Tap& tap, int channel) {
  const int first = blended[kChannels * tap.first + channel];
  const int second = blended[kChannels * tap.second + channel];
  return (first * (kWeightOne - tap.weight) + second * tap.weight +
          (1 << (kAcrossShift - 1))) >>
         kAcrossShift;
}

// One pixel of the blended row: its two source pixels loaded at once,
// their channels paired by a shuffle, and weighed in one multiply. A right
// edge pixel takes itself twice, as its second weight is 0.
DRS_SSSE3 __m128i acrossPixel(const std::int16_t* blended, const Tap& tap,
                              __m128i weights) {
  const __m128i pairChannels =
      _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
  const __m128i half = _mm_set1_epi32(1 << (kAcrossShift - 1));
  const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
      blended + std::ptrdiff_t{kChannels} * tap.first));
  const __m128i sum =
      _mm_madd_epi16(_mm_shuffle_epi8(both, pairChannels), weights);
  return _mm_srai_epi32(_mm_add_epi32(sum, half), kAcrossShift);
}

// The blended row taken across, four pixels a store.
DRS_SSSE3 void takeAcross(const std::int16_t* blended, const Tap* taps,
                          const std::int16_t* weights, int width,
                          std::uint8_t* into) {
  // Each pixel's load: the first pixel's three channels, the next's; a
  // right edge pixel takes itself twice, as its second weight is 0.
  const __m128i keepThree =
      _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const auto* weighed = reinterpret_cast<const __m128i*>(weights);
  int at = 0;
  // A store writes four bytes past its four pixels: the last ones are
  // written one by one.
  for (; at + kPixelsPerStore + 2 <= width; at += kPixelsPerStore) {
    const __m128i bytes = _mm_packus_epi16(
        _mm_packs_epi32(acrossPixel(blended, taps[at], weighed[at]),
                        acrossPixel(blended, taps[at + 1], weighed[at + 1])),
        _mm_packs_epi32(acrossPixel(blended, taps[at + 2], weighed[at + 2]),
                        acrossPixel(blended, taps[at + 3], weighed[at + 3])));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(into + std::ptrdiff_t{kChannels} * at),
        _mm_shuffle_epi8(bytes, keepThree));
  }
  for (; at < width; ++at) {
    for (int channel = 0; channel < kChannels; ++channel) {
      into[kChannels * at + channel] =
          static_cast<std::uint8_t>(acrossOne(blended, taps[at], channel));
    }
  }
}

// Each pixel's weights as its vector multiplies them: first and second
// for each channel, then nothing. The second pixel is read three elements
// on from the first: where it is the first again, at the right edge, its
// weight is 0.
std::vector<std::int16_t> acrossWeights(const std::vector<Tap>& taps) {
  std::vector<std::int16_t> weights(kWeightsPerPixel * taps.size(), 0);
  for (std::size_t at = 0; at < taps.size(); ++at) {
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
      const std::size_t place = kWeightsPerPixel * at + 2 * channel;
      weights[place] = static_cast<std::int16_t>(kWeightOne - taps[at].weight);
      weights[place + 1] = static_cast<std::int16_t>(taps[at].weight);
    }
  }
  return weights;
}

// One row shown: its two source rows blended, then taken across.
struct RowPlan {
  std::vector<Tap> across;
  std::vector<Tap> down;
  std::vector<std::int16_t> weights;
  bool wide = false;
};

// Rows [first, end) shown: for each, its two source rows blended, then
// taken across, in one blended row kept for the chunk.
DRS_SSSE3 void resizeChunk(const cv::Mat& source, const RowPlan& plan,
                           int first, int end, cv::Mat& destination) {
  const int elements = kChannels * source.cols;
  // The right edge's taps read a pixel past its row: a blank one.
  std::vector<std::int16_t> blended(
      static_cast<std::size_t>(elements + kLoadPastRow), 0);
  for (int row = first; row < end; ++row) {
    const Tap& tap = plan.down[static_cast<std::size_t>(row)];
    blendRows(source.ptr<std::uint8_t>(tap.first),
              source.ptr<std::uint8_t>(tap.second), tap.weight, elements,
              plan.wide, blended.data());
    takeAcross(blended.data(), plan.across.data(), plan.weights.data(),
               destination.cols, destination.ptr<std::uint8_t>(row));
  }
}

void resizeRows(const cv::Mat& source, cv::Mat& destination, RowBands* bands) {
  RowPlan plan;
  plan.across = tapsFor(source.cols, destination.cols);
  plan.down = tapsFor(source.rows, destination.rows);
  plan.weights = acrossWeights(plan.across);
  plan.wide = avx2Here();
  const int chunks = (destination.rows + kRowsPerChunk - 1) / kRowsPerChunk;
  const auto chunk = [&](int at) {
    resizeChunk(source, plan, at * kRowsPerChunk,
                std::min(destination.rows, (at + 1) * kRowsPerChunk),
                destination);
  };
  if (bands != nullptr) {
    bands->run(chunks, chunk);
    return;
  }
  for (int at = 0; at < chunks; ++at) chunk(at);
}

#endif

}  // namespace

void resizeBilinear(const cv::Mat& source, cv::Mat& destination,
                    RowBands* bands) {
  CV_Assert(source.type() == CV_8UC3 && destination.type() == CV_8UC3);
#if defined(DRS_X86_VECTORS)
  if (ssse3Here() && !source.empty() && !destination.empty()) {
    resizeRows(source, destination, bands);
    return;
  }
#endif
  cv::resize(source, destination, destination.size(), 0, 0, cv::INTER_LINEAR);
}

}  // namespace drs
