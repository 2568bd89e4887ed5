#include "frame/light_rows_wide.h"

// The rows of light_rows.cpp eight pixels to a vector, where the processor
// has AVX2: its gathers read the three tables each pixel takes in a third
// of the steps that four-wide vectors need (4.6 ns a pixel against 2.9 on
// a 960x540 frame, one thread). Built for AVX2 function by function, so
// that the rest of the program still runs on any x86-64; nothing here is
// shared with the vision library's code built otherwise.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

#include <array>
#include <cstddef>

#define DRS_WIDE __attribute__((target("avx2,fma")))

namespace drs {
namespace {

constexpr int kChannels = 3;
constexpr int kWidth = 8;    // pixels a vector
constexpr int kVectors = 4;  // vectors a block, each a chain of its own
constexpr int kLanes = kWidth * kVectors;
constexpr float kLightSteps = static_cast<float>(kLightEntries - 1);
constexpr std::uint8_t kNone = 0x80;  // a byte that a shuffle clears

// Plain arrays: the vectors' alignment does not survive std::array.
struct Lanes {
  __m256 of[kVectors];
};
struct Pixels {
  Lanes of[kChannels];
};

struct Reading {
  const float* values;
  int shift;
  __m256i base;
  __m256i last;
};

DRS_WIDE Reading readingOf(const OctaveTable& table) {
  return {table.values.data(), table.shift, _mm256_set1_epi32(table.base),
          _mm256_set1_epi32(static_cast<int>(table.values.size()) - 1)};
}

DRS_WIDE __m256 read(const Reading& table, __m256 value) {
  __m256i entry = _mm256_sub_epi32(
      _mm256_srai_epi32(_mm256_castps_si256(value), table.shift), table.base);
  entry = _mm256_min_epi32(_mm256_max_epi32(entry, _mm256_setzero_si256()),
                           table.last);
  return _mm256_i32gather_ps(table.values, entry, sizeof(float));
}

DRS_WIDE Pixels lightAt(const LightRows& rows,
                        const std::array<const std::uint16_t*, 3>& in, int x) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0F);
  const __m256 steps = _mm256_set1_ps(kLightSteps);
  Pixels samples;
  for (int c = 0; c < kChannels; ++c) {
    for (int v = 0; v < kVectors; ++v) {
      const __m128i eight = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(in[c] + x + kWidth * v));
      samples.of[c].of[v] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(eight));
    }
  }
  Pixels light;
  for (int c = 0; c < kChannels; ++c) {
    const std::array<float, 4>& w = rows.signal[c];
    for (int v = 0; v < kVectors; ++v) {
      __m256 signal = _mm256_fmadd_ps(samples.of[0].of[v], _mm256_set1_ps(w[0]),
                                      _mm256_set1_ps(w[3]));
      signal =
          _mm256_fmadd_ps(samples.of[1].of[v], _mm256_set1_ps(w[1]), signal);
      signal =
          _mm256_fmadd_ps(samples.of[2].of[v], _mm256_set1_ps(w[2]), signal);
      signal = _mm256_min_ps(_mm256_max_ps(signal, zero), one);
      light.of[c].of[v] = _mm256_i32gather_ps(
          rows.light.data(), _mm256_cvtps_epi32(_mm256_mul_ps(signal, steps)),
          sizeof(float));
    }
  }
  return light;
}

DRS_WIDE Pixels shownOf(const LightRows& rows, const Pixels& light) {
  Pixels shown;
  for (int c = 0; c < kChannels; ++c) {
    const float* p = &rows.primaries[static_cast<std::size_t>(c) * 3];
    for (int v = 0; v < kVectors; ++v) {
      shown.of[c].of[v] = _mm256_fmadd_ps(
          light.of[0].of[v], _mm256_set1_ps(p[0]),
          _mm256_fmadd_ps(
              light.of[1].of[v], _mm256_set1_ps(p[1]),
              _mm256_mul_ps(light.of[2].of[v], _mm256_set1_ps(p[2]))));
    }
  }
  if (rows.toneRatio.empty()) return shown;
  const Reading ratio = readingOf(rows.toneRatio);
  const __m256 least = _mm256_set1_ps(rows.leastBrightest);
  for (int v = 0; v < kVectors; ++v) {
    const __m256 brightest =
        _mm256_max_ps(_mm256_max_ps(shown.of[0].of[v], shown.of[1].of[v]),
                      _mm256_max_ps(shown.of[2].of[v], least));
    const __m256 scale = read(ratio, brightest);
    for (Lanes& component : shown.of)
      component.of[v] = _mm256_mul_ps(component.of[v], scale);
  }
  return shown;
}

// A channel's 32 levels as bytes, in the pixels' order.
DRS_WIDE __m256i bytesOf(const Reading& level, const Lanes& shown) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0F);
  __m256i of[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    of[v] = _mm256_cvtps_epi32(
        read(level, _mm256_min_ps(_mm256_max_ps(shown.of[v], zero), one)));
  }
  // The packs work within each half of a vector: put the quarters back.
  const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(of[0], of[1]),
                                             _mm256_packs_epi32(of[2], of[3]));
  return _mm256_permutevar8x32_epi32(packed,
                                     _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// For each 16 bytes of the interleaved output, and each channel, which of
// its 16 bytes goes where.
constexpr std::array<std::array<std::array<std::uint8_t, 16>, kChannels>, 3>
interleaving() {
  std::array<std::array<std::array<std::uint8_t, 16>, kChannels>, 3> masks{};
  for (int part = 0; part < 3; ++part) {
    for (int c = 0; c < kChannels; ++c) {
      for (int at = 0; at < 16; ++at) {
        const int byte = 16 * part + at;
        masks[part][c][at] = byte % kChannels == c
                                 ? static_cast<std::uint8_t>(byte / kChannels)
                                 : kNone;
      }
    }
  }
  return masks;
}
constexpr auto kInterleaving = interleaving();

DRS_WIDE void interleave(const __m128i (&channel)[kChannels],
                         std::uint8_t* out) {
  for (int part = 0; part < 3; ++part) {
    __m128i bytes = _mm_setzero_si128();
    for (int c = 0; c < kChannels; ++c) {
      const __m128i mask = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(kInterleaving[part][c].data()));
      bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(channel[c], mask));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), bytes);
  }
}

DRS_WIDE void storeLevels(const LightRows& rows, const Pixels& shown,
                          std::uint8_t* out) {
  const Reading level = readingOf(rows.level);
  __m256i bytes[kChannels];
  // Red, green and blue in; blue, green and red out.
  for (int c = 0; c < kChannels; ++c)
    bytes[kChannels - 1 - c] = bytesOf(level, shown.of[c]);
  for (int half = 0; half < 2; ++half) {
    __m128i channel[kChannels];
    for (int c = 0; c < kChannels; ++c) {
      channel[c] = half == 0 ? _mm256_castsi256_si128(bytes[c])
                             : _mm256_extracti128_si256(bytes[c], 1);
    }
    interleave(channel, out + 16 * kChannels * half);
  }
}

}  // namespace

bool hasWideLightRows() {
  static const bool wide = [] {
    // Asked before any constructor of the runtime's may have run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return wide;
}

DRS_WIDE int mapLightRowWide(const LightRows& rows,
                             const std::array<const std::uint16_t*, 3>& in,
                             int width, std::uint8_t* out) {
  const int whole = width / kLanes * kLanes;
  for (int x = 0; x < whole; x += kLanes) {
    storeLevels(rows, shownOf(rows, lightAt(rows, in, x)),
                out + static_cast<std::ptrdiff_t>(x) * kChannels);
  }
  return whole;
}

}  // namespace drs

#else

namespace drs {

bool hasWideLightRows() { return false; }

int mapLightRowWide(const LightRows& /*rows*/,
                    const std::array<const std::uint16_t*, 3>& /*in*/,
                    int /*width*/, std::uint8_t* /*out*/) {
  return 0;
}

}  // namespace drs

#endif
