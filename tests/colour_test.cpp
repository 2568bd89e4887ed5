// Colours as the stream's tags say, against the standard's own formula:
// clips of flat Y'CbCr patches, coded losslessly and tagged each way, and
// every patch's colour on screen within two levels of the formula's.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "frame/convert.h"
#include "reel/reader.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr int kAcross = 4;  // patches
constexpr int kDown = 2;
constexpr double kMostLevelsOff = 2.0;

struct Sample {
  int y;
  int cb;
  int cr;
};

// In 8-bit units: black, white and grey, then colours of every hue.
constexpr std::array<Sample, kAcross * kDown> kPatches{{{16, 128, 128},
                                                        {235, 128, 128},
                                                        {180, 128, 128},
                                                        {81, 90, 240},
                                                        {145, 54, 34},
                                                        {41, 240, 110},
                                                        {120, 160, 100},
                                                        {200, 100, 150}}};

struct Coefficients {
  double red;
  double blue;
};

struct Tagging {
  const char* name;
  const char* pixelFormat;  // as the ffmpeg tool names it
  int bits;
  int chromaShiftX;  // 1 where chroma is halved across
  int chromaShiftY;  // 1 where chroma is halved down
  // The tool's tags; empty leaves the stream untagged.
  const char* matrix;
  const char* range;
  // What the reader must take it as.
  Coefficients coefficients;
  bool fullRange;
  cv::Size size;
  const char* described;
  // Lossless, but for JPEG's own full-range format: its flat blocks keep
  // their values within a level.
  const char* codec = "ffv1";
};

constexpr Coefficients kBt601{0.299, 0.114};
constexpr Coefficients kBt709{0.2126, 0.0722};
constexpr Coefficients kBt2020{0.2627, 0.0593};
constexpr Coefficients kSmpte240{0.212, 0.087};
constexpr Coefficients kFcc{0.30, 0.11};
const cv::Size kSmall(64, 32);
const cv::Size kHd(1280, 720);

void PrintTo(const Tagging& tagging, std::ostream* out) {
  *out << tagging.name;
}

// A sample of the patch at this depth: 8-bit values scaled up, with an
// odd last bit where there are more bits, so that rounding shows.
int atDepth(int value, int bits, bool odd) {
  const int scaled = value << (bits - 8);
  return odd && bits > 8 ? scaled + 1 : scaled;
}

Sample patchAt(std::size_t patch, int bits) {
  const Sample eight = kPatches[patch];
  // Black and white exactly at their codes, as the standard places them.
  const bool odd = patch > 1;
  return {atDepth(eight.y, bits, odd), atDepth(eight.cb, bits, odd),
          atDepth(eight.cr, bits, odd)};
}

// The standard's conversion of one sample to 8-bit R'G'B'.
cv::Vec3d expectedColour(const Sample& sample, const Tagging& tagging) {
  const double scale = std::ldexp(1.0, tagging.bits - 8);
  double luma = 0.0;
  double blue = 0.0;
  double red = 0.0;
  if (tagging.fullRange) {
    const double most = std::ldexp(1.0, tagging.bits) - 1.0;
    const double middle = std::ldexp(1.0, tagging.bits - 1);
    luma = sample.y / most;
    blue = (sample.cb - middle) / most;
    red = (sample.cr - middle) / most;
  } else {
    luma = (sample.y - 16.0 * scale) / (219.0 * scale);
    blue = (sample.cb - 128.0 * scale) / (224.0 * scale);
    red = (sample.cr - 128.0 * scale) / (224.0 * scale);
  }
  const double kr = tagging.coefficients.red;
  const double kb = tagging.coefficients.blue;
  const double r = luma + 2.0 * (1.0 - kr) * red;
  const double b = luma + 2.0 * (1.0 - kb) * blue;
  const double g = (luma - kr * r - kb * b) / (1.0 - kr - kb);
  const auto level = [](double value) {
    return std::clamp(std::round(value * 255.0), 0.0, 255.0);
  };
  return {level(b), level(g), level(r)};  // in the order BGR pictures keep
}

void writeSample(std::ofstream& out, int value, int bits) {
  if (bits == 8) {
    out.put(static_cast<char>(value));
    return;
  }
  out.put(static_cast<char>(value & 0xFF));  // little-endian words
  out.put(static_cast<char>(value >> 8));
}

// One frame of the patches as raw planes: Y, then Cb, then Cr.
void writeRawFrame(const std::string& path, const Tagging& tagging) {
  std::ofstream out(path, std::ios::binary);
  const cv::Size size = tagging.size;
  const int patchWidth = size.width / kAcross;
  const int patchHeight = size.height / kDown;
  const auto patchOf = [&](int x, int y) {
    return static_cast<std::size_t>((y / patchHeight) * kAcross +
                                    x / patchWidth);
  };
  for (int plane = 0; plane < 3; ++plane) {
    const int shiftX = plane == 0 ? 0 : tagging.chromaShiftX;
    const int shiftY = plane == 0 ? 0 : tagging.chromaShiftY;
    for (int y = 0; y < size.height >> shiftY; ++y) {
      for (int x = 0; x < size.width >> shiftX; ++x) {
        const Sample sample =
            patchAt(patchOf(x << shiftX, y << shiftY), tagging.bits);
        const int value = plane == 0   ? sample.y
                          : plane == 1 ? sample.cb
                                       : sample.cr;
        writeSample(out, value, tagging.bits);
      }
    }
  }
}

class Colours : public ::testing::TestWithParam<Tagging> {};

TEST_P(Colours, MatchTheStandardsFormulaWithinTwoLevels) {
  const Tagging& tagging = GetParam();
  const fixtures::TempDir dir;
  const std::string raw = dir.file("patches.yuv");
  const std::string clip = dir.file("patches.mkv");
  writeRawFrame(raw, tagging);
  std::string tags;
  if (*tagging.matrix != '\0')
    tags = std::string(" -colorspace ") + tagging.matrix;
  if (*tagging.range != '\0')
    tags += std::string(" -color_range ") + tagging.range;
  ASSERT_TRUE(fixtures::runFfmpeg(
      std::string("-f rawvideo -pix_fmt ") + tagging.pixelFormat + " -s " +
      std::to_string(tagging.size.width) + "x" +
      std::to_string(tagging.size.height) + " -i " + raw + " -c:v " +
      tagging.codec + tags + " " + clip));

  Frame frame;
  const std::unique_ptr<Reader> reader = testing::readFirstFrame(clip, frame);
  ASSERT_TRUE(reader);
  FrameConverter converter;
  const cv::Mat picture = converter.whole(frame);
  ASSERT_EQ(picture.size(), tagging.size);
  EXPECT_EQ(reader->format(), tagging.described);

  const int patchWidth = tagging.size.width / kAcross;
  const int patchHeight = tagging.size.height / kDown;
  for (std::size_t patch = 0; patch < kPatches.size(); ++patch) {
    const int column = static_cast<int>(patch) % kAcross;
    const int row = static_cast<int>(patch) / kAcross;
    // The middle of the patch, clear of chroma blending at its edges.
    const cv::Rect middle(column * patchWidth + patchWidth / 4,
                          row * patchHeight + patchHeight / 4, patchWidth / 2,
                          patchHeight / 2);
    const cv::Scalar shown = cv::mean(picture(middle));
    const cv::Vec3d expected =
        expectedColour(patchAt(patch, tagging.bits), tagging);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(shown[channel], expected[channel], kMostLevelsOff)
          << "patch " << patch << ", channel " << channel << " (BGR)";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, Colours,
    ::testing::Values(
        Tagging{"bt601_limited", "yuv420p", 8, 1, 1, "smpte170m", "tv", kBt601,
                false, kSmall, "yuv420p BT.601 limited"},
        Tagging{"bt709_limited", "yuv420p", 8, 1, 1, "bt709", "tv", kBt709,
                false, kSmall, "yuv420p BT.709 limited"},
        Tagging{"bt709_full", "yuv420p", 8, 1, 1, "bt709", "pc", kBt709, true,
                kSmall, "yuv420p BT.709 full"},
        Tagging{"bt709_limited_10_bits", "yuv420p10le", 10, 1, 1, "bt709", "tv",
                kBt709, false, kSmall, "yuv420p10le BT.709 limited"},
        Tagging{"bt709_full_10_bits", "yuv420p10le", 10, 1, 1, "bt709", "pc",
                kBt709, true, kSmall, "yuv420p10le BT.709 full"},
        Tagging{"bt2020_limited_10_bits", "yuv420p10le", 10, 1, 1, "bt2020nc",
                "tv", kBt2020, false, kSmall, "yuv420p10le BT.2020 limited"},
        Tagging{"bt709_422_12_bits", "yuv422p12le", 12, 1, 0, "bt709", "tv",
                kBt709, false, kSmall, "yuv422p12le BT.709 limited"},
        Tagging{"smpte240m_444", "yuv444p", 8, 0, 0, "smpte240m", "tv",
                kSmpte240, false, kSmall, "yuv444p SMPTE 240M limited"},
        Tagging{"fcc_444", "yuv444p", 8, 0, 0, "fcc", "tv", kFcc, false, kSmall,
                "yuv444p FCC limited"},
        // Rows that end inside a block the scaler writes.
        Tagging{"narrow",
                "yuv420p",
                8,
                1,
                1,
                "bt709",
                "tv",
                kBt709,
                false,
                {72, 32},
                "yuv420p BT.709 limited"},
        Tagging{"narrow_10_bits",
                "yuv420p10le",
                10,
                1,
                1,
                "bt709",
                "tv",
                kBt709,
                false,
                {72, 32},
                "yuv420p10le BT.709 limited"},
        // Untagged: by the picture's size, in limited range.
        Tagging{"untagged_sd", "yuv420p", 8, 1, 1, "", "", kBt601, false,
                kSmall, "yuv420p BT.601 (untagged) limited"},
        Tagging{"untagged_hd", "yuv420p", 8, 1, 1, "", "", kBt709, false, kHd,
                "yuv420p BT.709 (untagged) limited"},
        // A full-range pixel format is full range without a range tag.
        Tagging{"full_range_format", "yuvj420p", 8, 1, 1, "", "", kBt601, true,
                kSmall, "yuvj420p BT.601 full", "mjpeg -q:v 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drs

namespace drs {
namespace {

// Chroma with a sample for every pixel stays where it is: the siting of
// halved chroma moved 4:4:4's half a pixel and blurred every edge of
// colour across two rows. The tool's own picture, edges and all,
// against the whole frame at the screen's 8 bits and at its own depth.
TEST(SharpColour, FullChromaKeepsItsEdgesAsTheToolDecodesThem) {
  const fixtures::TempDir dir;
  for (const char* format : {"yuv444p", "yuv444p10le", "yuv444p12le"}) {
    SCOPED_TRACE(format);
    const std::string clip = dir.file(std::string(format) + ".mkv");
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 1 -pix_fmt " +
        std::string(format) + " -colorspace bt709 -color_range tv -c:v ffv1 " +
        clip));
    Frame frame;
    ASSERT_TRUE(testing::readFirstFrame(clip, frame));
    FrameConverter converter;
    EXPECT_LE(testing::mostApart(
                  converter.whole(frame),
                  testing::toolsRgb(clip, 0, "bgr24", dir.file("eight.png"))),
              kMostLevelsOff);
    const bool deep = deeperThanEightBits(frame.tags().format);
    // Two levels of 10 bits, in 16.
    constexpr double kDeepLevelsOff = 2.0 * 64.0;
    EXPECT_LE(testing::mostApart(
                  converter.wholeAtDepth(frame),
                  testing::toolsRgb(clip, 0, deep ? "rgb48le" : "bgr24",
                                    dir.file("deep.png"))),
              deep ? kDeepLevelsOff : kMostLevelsOff);
  }
}

}  // namespace
}  // namespace drs
