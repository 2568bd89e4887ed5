#include "measure/metric_rows.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace drs {
namespace {

constexpr double kC1 = 0.01 * 0.01;
constexpr double kC2 = 0.03 * 0.03;
constexpr double kWindowPixels = 64.0;
constexpr double kWindowPixelsLessOne = 63.0;

template <typename Sample>
const Sample* rowOf(const Plane& plane, int y) {
  return reinterpret_cast<const Sample*>(
      plane.data + static_cast<std::ptrdiff_t>(y) * plane.stride);
}

template <typename Sample>
std::uint64_t rowErrorFrom(const Sample* a, const Sample* b, int from,
                           int width) {
  std::uint64_t sum = 0;
  for (int x = from; x < width; ++x) {
    const std::int64_t step = static_cast<std::int64_t>(a[x]) - b[x];
    sum += static_cast<std::uint64_t>(step * step);
  }
  return sum;
}

// The sums of one 4x4 block at column `x`, one sample at a time: wide
// samples of any value, where the vector sums would overflow.
template <typename Sample>
void blockAt(const Plane& a, const Plane& b, int y0, int x, BlockRow& sums,
             int block) {
  std::int64_t s1 = 0;
  std::int64_t s2 = 0;
  std::int64_t squares = 0;
  std::int64_t product = 0;
  for (int y = y0; y < y0 + kSsimBlock; ++y) {
    const auto* first = rowOf<Sample>(a, y);
    const auto* second = rowOf<Sample>(b, y);
    for (int column = x; column < x + kSsimBlock; ++column) {
      const std::int64_t p = first[column];
      const std::int64_t q = second[column];
      s1 += p;
      s2 += q;
      squares += p * p + q * q;
      product += p * q;
    }
  }
  const auto at = static_cast<std::size_t>(block);
  sums.first[at] = static_cast<double>(s1);
  sums.second[at] = static_cast<double>(s2);
  sums.squares[at] = static_cast<double>(squares);
  sums.product[at] = static_cast<double>(product);
}

template <typename Sample>
void blocksFrom(const Plane& a, const Plane& b, int y0, int from,
                BlockRow& sums) {
  for (int block = from; block < sums.blocks(); ++block)
    blockAt<Sample>(a, b, y0, block * kSsimBlock, sums, block);
}

double windowSsim(double s1, double s2, double squares, double product,
                  double c1, double c2) {
  const double variances = squares * kWindowPixels - s1 * s1 - s2 * s2;
  const double covariance = product * kWindowPixels - s1 * s2;
  return (2.0 * s1 * s2 + c1) * (2.0 * covariance + c2) /
         ((s1 * s1 + s2 * s2 + c1) * (variances + c2));
}

double windowSum(const std::vector<double>& above,
                 const std::vector<double>& below, std::size_t at) {
  return above[at] + above[at + 1] + below[at] + below[at + 1];
}

double windowsFrom(const BlockRow& above, const BlockRow& below, double c1,
                   double c2, int from, double total) {
  const auto windows = static_cast<std::size_t>(above.blocks() - 1);
  for (auto at = static_cast<std::size_t>(from); at < windows; ++at) {
    total += windowSsim(windowSum(above.first, below.first, at),
                        windowSum(above.second, below.second, at),
                        windowSum(above.squares, below.squares, at),
                        windowSum(above.product, below.product, at), c1, c2);
  }
  return total;
}

#if defined(__SSE2__)
// Lanes of 32 bits, each taken as unsigned, added up.
std::uint64_t laneTotal(__m128i lanes) {
  alignas(16) std::uint32_t parts[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
  return std::uint64_t{parts[0]} + parts[1] + parts[2] + parts[3];
}

std::uint64_t laneTotal64(__m128i lanes) {
  alignas(16) std::uint64_t parts[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
  return parts[0] + parts[1];
}

// Whether any lane of 16 bits has a bit of `top` set.
bool anyOf(__m128i lanes, std::uint16_t top) {
  const __m128i masked =
      _mm_and_si128(lanes, _mm_set1_epi16(static_cast<std::int16_t>(top)));
  constexpr int kAllLanesClear = 0xFFFF;
  return _mm_movemask_epi8(_mm_cmpeq_epi16(masked, _mm_setzero_si128())) !=
         kAllLanesClear;
}

__m128i loadAt(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// Samples taken in runs short enough for no lane of 32 bits to overflow:
// a step of 16 adds at most 4 * 255^2 to each.
constexpr int kNarrowRun = 16 * 8192;

std::uint64_t rowError(const std::uint8_t* a, const std::uint8_t* b,
                       int width) {
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t sum = 0;
  int x = 0;
  while (x + 16 <= width) {
    const int runEnd = x + kNarrowRun < width ? x + kNarrowRun : width;
    __m128i lanes = zero;
    for (; x + 16 <= runEnd; x += 16) {
      const __m128i p = loadAt(a + x);
      const __m128i q = loadAt(b + x);
      const __m128i apart =
          _mm_or_si128(_mm_subs_epu8(p, q), _mm_subs_epu8(q, p));
      const __m128i low = _mm_unpacklo_epi8(apart, zero);
      const __m128i high = _mm_unpackhi_epi8(apart, zero);
      lanes = _mm_add_epi32(lanes, _mm_add_epi32(_mm_madd_epi16(low, low),
                                                 _mm_madd_epi16(high, high)));
    }
    sum += laneTotal(lanes);
  }
  return sum + rowErrorFrom(a, b, x, width);
}

// Wide samples below 2^15 differ by what 16 signed bits hold, and their
// squares by two fit a signed lane of 32; a row with any higher sample
// goes one sample at a time.
constexpr std::uint16_t kBeyondSignedDifferences = 0x8000;

std::uint64_t rowError(const std::uint16_t* a, const std::uint16_t* b,
                       int width) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  __m128i seen = zero;
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i p = loadAt(a + x);
    const __m128i q = loadAt(b + x);
    seen = _mm_or_si128(seen, _mm_or_si128(p, q));
    const __m128i apart = _mm_sub_epi16(p, q);
    const __m128i squares = _mm_madd_epi16(apart, apart);
    sums =
        _mm_add_epi64(sums, _mm_add_epi64(_mm_unpacklo_epi32(squares, zero),
                                          _mm_unpackhi_epi32(squares, zero)));
  }
  if (anyOf(seen, kBeyondSignedDifferences))
    return rowErrorFrom(a, b, 0, width);
  return laneTotal64(sums) + rowErrorFrom(a, b, x, width);
}

void askAhead(const void* at) {
  _mm_prefetch(static_cast<const char*>(at), _MM_HINT_T0);
}

// Sixteen samples of a row as two vectors of eight 16-bit lanes.
struct Sixteen {
  __m128i low;
  __m128i high;
};

Sixteen sixteenAt(const std::uint8_t* row, int x) {
  const __m128i samples = loadAt(row + x);
  const __m128i zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(samples, zero), _mm_unpackhi_epi8(samples, zero)};
}

Sixteen sixteenAt(const std::uint16_t* row, int x) {
  return {loadAt(row + x), loadAt(row + x + 8)};
}

// Wide samples below 2^12 keep every sum of four blocks within a signed
// lane of 32 bits (and a column of four within one of 16); a row of
// blocks with any higher goes one sample at a time.
constexpr std::uint16_t kBeyondNarrowSums = 0xF000;
constexpr int kBlocksAtOnce = 4;

// Four blocks' sums in 32-bit lanes, from sums over pairs of columns.
__m128i blocksOfPairs(__m128i low, __m128i high) {
  const __m128 lows = _mm_castsi128_ps(low);
  const __m128 highs = _mm_castsi128_ps(high);
  const __m128i even =
      _mm_castps_si128(_mm_shuffle_ps(lows, highs, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i odd =
      _mm_castps_si128(_mm_shuffle_ps(lows, highs, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm_add_epi32(even, odd);
}

void storeBlocks(__m128i blocks, std::vector<double>& into, int block) {
  double* const at = into.data() + block;
  _mm_storeu_pd(at, _mm_cvtepi32_pd(blocks));
  _mm_storeu_pd(at + 2, _mm_cvtepi32_pd(_mm_srli_si128(blocks, 8)));
}

// Four blocks' sums as they build up over their rows: the samples by
// column in 16 bits, the squares and products by pairs of columns in 32.
struct FourBlocks {
  Sixteen first{};
  Sixteen second{};
  Sixteen squares{};
  Sixteen product{};

  void add(const Sixteen& p, const Sixteen& q) {
    first = {_mm_add_epi16(first.low, p.low),
             _mm_add_epi16(first.high, p.high)};
    second = {_mm_add_epi16(second.low, q.low),
              _mm_add_epi16(second.high, q.high)};
    squares = {
        _mm_add_epi32(squares.low, _mm_add_epi32(_mm_madd_epi16(p.low, p.low),
                                                 _mm_madd_epi16(q.low, q.low))),
        _mm_add_epi32(squares.high,
                      _mm_add_epi32(_mm_madd_epi16(p.high, p.high),
                                    _mm_madd_epi16(q.high, q.high)))};
    product = {_mm_add_epi32(product.low, _mm_madd_epi16(p.low, q.low)),
               _mm_add_epi32(product.high, _mm_madd_epi16(p.high, q.high))};
  }
  void store(BlockRow& sums, int block) const {
    const __m128i ones = _mm_set1_epi16(1);
    storeBlocks(blocksOfPairs(_mm_madd_epi16(first.low, ones),
                              _mm_madd_epi16(first.high, ones)),
                sums.first, block);
    storeBlocks(blocksOfPairs(_mm_madd_epi16(second.low, ones),
                              _mm_madd_epi16(second.high, ones)),
                sums.second, block);
    storeBlocks(blocksOfPairs(squares.low, squares.high), sums.squares, block);
    storeBlocks(blocksOfPairs(product.low, product.high), sums.product, block);
  }
};

template <typename Sample>
void blockRowOf(const Plane& a, const Plane& b, int y0, BlockRow& sums) {
  __m128i seen = _mm_setzero_si128();
  int block = 0;
  // The next row of blocks asked for ahead: the hardware's own look-ahead
  // loses each run of four rows as the next begins, and the frames come
  // cold from the decoders (the meter's time in a batch run a quarter less).
  const bool rowsBelow = y0 + 2 * kSsimBlock <= a.height;
  for (; block + kBlocksAtOnce <= sums.blocks(); block += kBlocksAtOnce) {
    FourBlocks four;
    const int x = block * kSsimBlock;
    for (int y = y0; y < y0 + kSsimBlock; ++y) {
      if (rowsBelow) {
        askAhead(rowOf<Sample>(a, y + kSsimBlock) + x);
        askAhead(rowOf<Sample>(b, y + kSsimBlock) + x);
      }
      const Sixteen p = sixteenAt(rowOf<Sample>(a, y), x);
      const Sixteen q = sixteenAt(rowOf<Sample>(b, y), x);
      if constexpr (sizeof(Sample) > 1) {
        seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(p.low, p.high),
                                               _mm_or_si128(q.low, q.high)));
      }
      four.add(p, q);
    }
    four.store(sums, block);
  }
  if (sizeof(Sample) > 1 && anyOf(seen, kBeyondNarrowSums)) block = 0;
  blocksFrom<Sample>(a, b, y0, block, sums);
}

__m128d windowSums(const std::vector<double>& above,
                   const std::vector<double>& below, std::size_t at) {
  const double* const up = above.data() + at;
  const double* const down = below.data() + at;
  return _mm_add_pd(
      _mm_add_pd(_mm_add_pd(_mm_loadu_pd(up), _mm_loadu_pd(up + 1)),
                 _mm_loadu_pd(down)),
      _mm_loadu_pd(down + 1));
}

// Two windows at a time, by the very operations of windowSsim, each added
// to the total in turn: the additions, one after the other by nature,
// overlap with the windows' arithmetic, where a loop of their own waited
// on each (a third of the meter's time).
double windowsOf(const BlockRow& above, const BlockRow& below, double c1,
                 double c2, double total) {
  const auto windows = static_cast<std::size_t>(above.blocks() - 1);
  const __m128d pixels = _mm_set1_pd(kWindowPixels);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d c1s = _mm_set1_pd(c1);
  const __m128d c2s = _mm_set1_pd(c2);
  std::size_t at = 0;
  for (; at + 2 <= windows; at += 2) {
    const __m128d s1 = windowSums(above.first, below.first, at);
    const __m128d s2 = windowSums(above.second, below.second, at);
    const __m128d squares = windowSums(above.squares, below.squares, at);
    const __m128d product = windowSums(above.product, below.product, at);
    const __m128d variances =
        _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(squares, pixels), _mm_mul_pd(s1, s1)),
                   _mm_mul_pd(s2, s2));
    const __m128d covariance =
        _mm_sub_pd(_mm_mul_pd(product, pixels), _mm_mul_pd(s1, s2));
    const __m128d numerator =
        _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(two, s1), s2), c1s),
                   _mm_add_pd(_mm_mul_pd(two, covariance), c2s));
    const __m128d denominator = _mm_mul_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(s1, s1), _mm_mul_pd(s2, s2)), c1s),
        _mm_add_pd(variances, c2s));
    const __m128d ssims = _mm_div_pd(numerator, denominator);
    total += _mm_cvtsd_f64(ssims);
    total += _mm_cvtsd_f64(_mm_unpackhi_pd(ssims, ssims));
  }
  return windowsFrom(above, below, c1, c2, static_cast<int>(at), total);
}
#else
// Without vector units every sample goes one at a time.
template <typename Sample>
std::uint64_t rowError(const Sample* a, const Sample* b, int width) {
  return rowErrorFrom(a, b, 0, width);
}
template <typename Sample>
void blockRowOf(const Plane& a, const Plane& b, int y0, BlockRow& sums) {
  blocksFrom<Sample>(a, b, y0, 0, sums);
}
double windowsOf(const BlockRow& above, const BlockRow& below, double c1,
                 double c2, double total) {
  return windowsFrom(above, below, c1, c2, 0, total);
}
#endif

template <typename Sample>
std::uint64_t squaredErrorOf(const Plane& a, const Plane& b, int fromRow,
                             int toRow) {
  std::uint64_t sum = 0;
  for (int y = fromRow; y < toRow; ++y)
    sum += rowError(rowOf<Sample>(a, y), rowOf<Sample>(b, y), a.width);
  return sum;
}

}  // namespace

void BlockRow::resize(int blocks) {
  const auto size = static_cast<std::size_t>(blocks);
  first.resize(size);
  second.resize(size);
  squares.resize(size);
  product.resize(size);
}

std::uint64_t squaredError(const Plane& a, const Plane& b, int fromRow,
                           int toRow) {
  return a.wide ? squaredErrorOf<std::uint16_t>(a, b, fromRow, toRow)
                : squaredErrorOf<std::uint8_t>(a, b, fromRow, toRow);
}

void blockRow(const Plane& a, const Plane& b, int blockY, BlockRow& sums) {
  const int y0 = blockY * kSsimBlock;
  if (a.wide) {
    blockRowOf<std::uint16_t>(a, b, y0, sums);
  } else {
    blockRowOf<std::uint8_t>(a, b, y0, sums);
  }
}

double addWindowSsims(const BlockRow& above, const BlockRow& below, double peak,
                      double total) {
  const double c1 = kC1 * peak * peak * kWindowPixels;
  const double c2 = kC2 * peak * peak * kWindowPixels * kWindowPixelsLessOne;
  return windowsOf(above, below, c1, c2, total);
}

}  // namespace drs
