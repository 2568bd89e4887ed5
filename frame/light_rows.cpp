/*
 * Turns a row of three 16-bit samples a pixel into interleaved 8-bit blue, green and red, using
 * the matrices and tables of a LightRows that it only reads. mapLightRow splits the row in three:
 * a first part for mapLightRowWide where that applies, then blocks of kLanes pixels through
 * mapBlock, then a padded block for what is left. Within a block, data passes from samples to
 * light, to shown light, to levels, either in four-wide vectors or a pixel at a time, as the build
 * allows. OctaveTable::fill has to run before a table is read, since both ways of reading clamp to
 * its last entry.
 */
#include "frame/light_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/core/hal/intrin.hpp>

#include "frame/light_rows_wide.h"

namespace drs {
namespace {

constexpr int kMantissaBits = 23;  // of a float
constexpr int kChannels = 3;
constexpr float kLightSteps = static_cast<float>(kLightEntries - 1);

// Copies the bytes because reading a float through an integer pointer would be undefined
// behaviour.
std::int32_t bitsOf(float value) {
  std::int32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float valueOfBits(std::int32_t bits) {
  float value = 0.0F;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

#if CV_SIMD128
using cv::v_float32x4;
using cv::v_int32x4;

// Eight vectors of four pixels a block: each step of the chain waits on
// the last, and only that many independent lanes keep the processor busy
// while it does (one vector a block took 2.6 times as long a pixel).
constexpr int kVectors = 8;
constexpr int kLanes = 4 * kVectors;
using Lanes = std::array<v_float32x4, kVectors>;
using Pixels = std::array<Lanes, kChannels>;

// The vector counterpart of OctaveTable::entryOf, with the base and last entry spread over four
// lanes once per table. It keeps a reference, so the table must outlive it, and the table must
// have entries: with none, `last` would be -1 and the lookup would read before the data.
struct Reading {
  const OctaveTable& table;
  v_int32x4 base;
  v_int32x4 last;
  explicit Reading(const OctaveTable& of)
      : table(of),
        base(cv::v_setall_s32(of.base)),
        last(cv::v_setall_s32(static_cast<int>(of.values.size()) - 1)) {}
  [[nodiscard]] v_float32x4 at(const v_float32x4& value) const {
    // For positive floats the bits grow with the value, so a shift and a subtraction give the
    // entry. With 8 entry bits and a lowest of -2, shift is 15 and base 32000; 0.75 gives 32384,
    // so entry 384: one octave of 256 and half of the next. A negative value has its sign bit set,
    // comes out below zero and is clamped to entry 0.
    const v_int32x4 entry =
        (cv::v_reinterpret_as_s32(value) >> table.shift) - base;
    return cv::v_lut(table.values.data(),
                     cv::v_min(cv::v_max(entry, cv::v_setzero_s32()), last));
  }
};

// Red, green and blue light of the samples.
Pixels lightOf(const LightRows& rows, const Pixels& samples) {
  const v_float32x4 zero = cv::v_setzero_f32();
  const v_float32x4 one = cv::v_setall_f32(1.0F);
  const v_float32x4 steps = cv::v_setall_f32(kLightSteps);
  Pixels light;
  for (int c = 0; c < kChannels; ++c) {
    const std::array<float, 4>& w = rows.signal[c];
    const std::array<v_float32x4, 4> weight{
        cv::v_setall_f32(w[0]), cv::v_setall_f32(w[1]), cv::v_setall_f32(w[2]),
        cv::v_setall_f32(w[3])};
    for (int v = 0; v < kVectors; ++v) {
      v_float32x4 signal = cv::v_fma(samples[0][v], weight[0], weight[3]);
      signal = cv::v_fma(samples[1][v], weight[1], signal);
      signal = cv::v_fma(samples[2][v], weight[2], signal);
      // The clamp also keeps the lookup in bounds: a signal of 1 reads entry 16384, the last of
      // kLightEntries, so `light` must hold that many.
      signal = cv::v_min(cv::v_max(signal, zero), one);
      light[c][v] = cv::v_lut(rows.light.data(), cv::v_round(signal * steps));
    }
  }
  return light;
}

// The light shown, relative to SDR white: BT.709's primaries, tone-mapped.
Pixels shownOf(const LightRows& rows, const Pixels& light) {
  Pixels shown;
  for (int c = 0; c < kChannels; ++c) {
    const float* p = &rows.primaries[static_cast<std::size_t>(c) * 3];
    const v_float32x4 p0 = cv::v_setall_f32(p[0]);
    const v_float32x4 p1 = cv::v_setall_f32(p[1]);
    const v_float32x4 p2 = cv::v_setall_f32(p[2]);
    for (int v = 0; v < kVectors; ++v) {
      shown[c][v] = cv::v_fma(light[0][v], p0,
                              cv::v_fma(light[1][v], p1, light[2][v] * p2));
    }
  }
  // Must come before the Reading below, which needs a table with entries.
  if (rows.toneRatio.empty()) return shown;
  const Reading ratio(rows.toneRatio);
  const v_float32x4 least = cv::v_setall_f32(rows.leastBrightest);
  for (int v = 0; v < kVectors; ++v) {
    const v_float32x4 brightest = cv::v_max(cv::v_max(shown[0][v], shown[1][v]),
                                            cv::v_max(shown[2][v], least));
    // One factor for all three components keeps their proportions, and so the hue: 200, 100 and 50
    // at a ratio of 0.005 become 1, 0.5 and 0.25. A black pixel reads the ratio at leastBrightest
    // and stays black.
    const v_float32x4 scale = ratio.at(brightest);
    for (Lanes& component : shown) component[v] = component[v] * scale;
  }
  return shown;
}

// 32 pixels' samples from the rows, each `step` samples apart.
Pixels samplesAt(const std::array<const std::uint16_t*, 3>& in, int step,
                 int x) {
  Pixels samples;
  for (int v = 0; v < kVectors; ++v) {
    for (int c = 0; c < kChannels; ++c) {
      // Widened before multiplying by the step, so that the offset is not computed in int.
      const std::uint16_t* from =
          in[c] + static_cast<std::ptrdiff_t>(x + 4 * v) * step;
      if (step == 1) {
        // Samples are at most 65535, so taking the widened lanes as signed changes nothing, and a
        // float holds each exactly.
        samples[c][v] =
            cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv::v_load_expand(from)));
      } else {
        alignas(16) std::array<float, 4> four{};
        // Samples with others between them are gathered singly: at a step of 3, from offsets 0, 3,
        // 6 and 9.
        for (int lane = 0; lane < 4; ++lane)
          four[lane] = static_cast<float>(from[lane * step]);
        samples[c][v] = cv::v_load(four.data());
      }
    }
  }
  return samples;
}

// 32 pixels' blue, green and red levels, interleaved.
void storeLevels(const LightRows& rows, const Pixels& shown,
                 std::uint8_t* out) {
  const Reading level(rows.level);
  const v_float32x4 zero = cv::v_setzero_f32();
  const v_float32x4 one = cv::v_setall_f32(1.0F);
  // Each turn packs four vectors a channel into 16 bytes and stores 48, so a block always writes
  // 96 bytes of `out`.
  for (int half = 0; half < kVectors / 4; ++half) {
    std::array<cv::v_uint8x16, kChannels> levels;
    for (int c = 0; c < kChannels; ++c) {
      std::array<v_int32x4, 4> of;
      for (int v = 0; v < 4; ++v) {
        const v_float32x4 light =
            cv::v_min(cv::v_max(shown[c][4 * half + v], zero), one);
        of[v] = cv::v_round(level.at(light));
      }
      // Blue first, as the screen takes it.
      levels[kChannels - 1 - c] =
          cv::v_pack_u(cv::v_pack(of[0], of[1]), cv::v_pack(of[2], of[3]));
    }
    cv::v_store_interleave(out + 16 * kChannels * half, levels[0], levels[1],
                           levels[2]);
  }
}

void mapBlock(const LightRows& rows,
              const std::array<const std::uint16_t*, 3>& in, int step, int x,
              std::uint8_t* out) {
  storeLevels(rows, shownOf(rows, lightOf(rows, samplesAt(in, step, x))), out);
}
#else
constexpr int kLanes = 4;

// The same chain, a pixel at a time, where the processor has no vectors.
void mapPixel(const LightRows& rows, const std::array<float, kChannels>& in,
              std::uint8_t* out) {
  std::array<float, kChannels> light{};
  for (int c = 0; c < kChannels; ++c) {
    const std::array<float, 4>& w = rows.signal[c];
    const float signal = std::clamp(
        w[0] * in[0] + w[1] * in[1] + w[2] * in[2] + w[3], 0.0F, 1.0F);
    light[c] =
        rows.light[static_cast<std::size_t>(std::lround(signal * kLightSteps))];
  }
  std::array<float, kChannels> shown{};
  for (int c = 0; c < kChannels; ++c) {
    const float* p = &rows.primaries[static_cast<std::size_t>(c) * 3];
    shown[c] = p[0] * light[0] + p[1] * light[1] + p[2] * light[2];
  }
  if (!rows.toneRatio.empty()) {
    const float brightest =
        std::max({shown[0], shown[1], shown[2], rows.leastBrightest});
    const float ratio = rows.toneRatio.values[static_cast<std::size_t>(
        rows.toneRatio.entryOf(brightest))];
    for (float& component : shown) component *= ratio;
  }
  for (int c = 0; c < kChannels; ++c) {
    out[kChannels - 1 - c] =
        static_cast<std::uint8_t>(rows.level.values[static_cast<std::size_t>(
            rows.level.entryOf(std::clamp(shown[c], 0.0F, 1.0F)))]);
  }
}

// Has the signature of the vector mapBlock, so mapLightRow works with either; only kLanes differs.
void mapBlock(const LightRows& rows,
              const std::array<const std::uint16_t*, 3>& in, int step, int x,
              std::uint8_t* out) {
  for (int lane = 0; lane < kLanes; ++lane, out += kChannels) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(x + lane) * step;
    mapPixel(rows,
             {static_cast<float>(in[0][at]), static_cast<float>(in[1][at]),
              static_cast<float>(in[2][at])},
             out);
  }
}
#endif

}  // namespace

// Works backwards from entry to value. For lowest -2, highest 1 and 2 entry bits, shift is 21,
// base 500 and there are 12 entries; entry 0 spans 0.25 to 0.3125 and holds `of(0.28125)`.
// Sampling the middle keeps the error even on both sides. `highest` must exceed `lowest`, and
// entryBits must stay below 23 so that the half step can be formed.
void OctaveTable::fill(int lowest, int highest, int entryBits,
                       const std::function<double(double)>& of) {
  shift = kMantissaBits - entryBits;
  base = bitsOf(std::ldexp(1.0F, lowest)) >> shift;
  const int entries = (highest - lowest) << entryBits;
  values.resize(static_cast<std::size_t>(entries));
  const std::int32_t middle = std::int32_t{1} << (shift - 1);
  for (int entry = 0; entry < entries; ++entry) {
    const float value = valueOfBits(((base + entry) << shift) + middle);
    values[static_cast<std::size_t>(entry)] = static_cast<float>(of(value));
  }
}

// 2^highest itself already lies past the range and reads the last entry. The table must not be
// empty, or the clamp's bounds would be reversed.
int OctaveTable::entryOf(float value) const {
  const int entry = (bitsOf(value) >> shift) - base;
  return std::clamp(entry, 0, static_cast<int>(values.size()) - 1);
}

void mapLightRow(const LightRows& rows,
                 const std::array<const std::uint16_t*, 3>& in, int step,
                 int width, std::uint8_t* out) {
  // The wide version takes no step, so it serves only samples that lie next to each other.
  const int wide = step == 1 && hasWideLightRows()
                       ? mapLightRowWide(rows, in, width, out)
                       : 0;
  // Counts whole blocks from where the wide part ended: at a width of 100 with 96 pixels done, 32
  // lanes leave no further block and `whole` stays 96.
  const int whole = (width - wide) / kLanes * kLanes + wide;
  for (int x = wide; x < whole; x += kLanes)
    mapBlock(rows, in, step, x,
             out + static_cast<std::ptrdiff_t>(x) * kChannels);
  if (whole == width) return;
  // The row's last pixels, through a block's room of their own.
  std::array<std::array<std::uint16_t, kLanes>, kChannels> last{};
  for (int c = 0; c < kChannels; ++c) {
    for (int x = whole; x < width; ++x)
      last[c][x - whole] = in[c][static_cast<std::ptrdiff_t>(x) * step];
  }
  // A block writes all its lanes, which would run past the end of `out`; it goes here first and
  // only the real pixels are copied. The zero padding is mapped too, then dropped.
  std::array<std::uint8_t, kLanes * kChannels> shown{};
  // The step is 1 whatever the row's own, because the loop above has already packed the samples
  // together.
  mapBlock(rows, {last[0].data(), last[1].data(), last[2].data()}, 1, 0,
           shown.data());
  std::copy_n(shown.begin(), (width - whole) * kChannels,
              out + static_cast<std::ptrdiff_t>(whole) * kChannels);
}

}  // namespace drs
