/*
 * Checks the coded sample values read under a point of a decoded frame against ffmpeg's own decode
 * of the same clip. For each coding, a synthetic raw frame is encoded losslessly, remuxed with a
 * rotation, and then decoded twice: by ffmpeg to raw planes and by the player's reader to a Frame.
 * The two are compared component by component at the same upright positions, so the raw planes
 * must be indexed with the upright size, not the coded one.
 */
#include "frame/sample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// Both sides are even, so halved chroma planes cover the frame exactly: the corner (47, 31) falls
// on chroma sample (23, 15), the last one.
constexpr int kWidth = 48;
constexpr int kHeight = 32;

struct Coding {
  const char* name;
  const char* pixelFormat;  // as the tool names it
  int bits;
  int chromaShift;  // across and down
  const char* codec;
  const char* container;
  int rotation;  // in the file's metadata
};

// A frame of ramps, every sample its own value: luma by x and y, each
// chroma plane the other way, so that a sample read from a wrong place or
// plane shows.
std::vector<std::uint8_t> rampFrame(const Coding& coding) {
  const int bytes = coding.bits > 8 ? 2 : 1;
  const int chromaWidth = kWidth >> coding.chromaShift;
  const int chromaHeight = kHeight >> coding.chromaShift;
  std::vector<std::uint8_t> frame;
  // Low byte first, matching the little-endian 10-bit format given to ffmpeg.
  const auto put = [&](int value) {
    frame.push_back(static_cast<std::uint8_t>(value & 0xFF));
    if (bytes == 2) frame.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  // Ramps are laid out in 8-bit levels and scaled up, so bits must be at least 8. The brightest
  // luma, at (47, 31), is 204 * 1 + 1 = 205 in 8 bits and 204 * 4 + 1 = 817 in 10, so nothing
  // wraps.
  const int scale = 1 << (coding.bits - 8);
  // The y % 2 sets the lowest bit on odd rows; in 10 bits those values are not multiples of four,
  // so a reading cut to 8 bits would differ.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) put((32 + x * 3 + y) * scale + y % 2);
  for (int plane = 0; plane < 2; ++plane)
    for (int y = 0; y < chromaHeight; ++y)
      for (int x = 0; x < chromaWidth; ++x)
        put((plane == 0 ? 60 + x * 2 + y * 3 : 200 - x - y * 2) * scale);
  return frame;
}

// A sample of the tool's own decode (turned upright), as raw planes.
int toolsSample(const std::vector<std::uint8_t>& raw, const Coding& coding,
                cv::Size upright, int component, cv::Point at) {
  const int bytes = coding.bits > 8 ? 2 : 1;
  const int shift = component == 0 ? 0 : coding.chromaShift;
  const int width = upright.width >> shift;
  const int height = upright.height >> shift;
  // Counted in samples until the last step. In 10-bit 4:2:0 at 48x32, component 2 at (20, 13)
  // skips 1536 luma and 384 chroma samples, then adds 6 * 24 + 10, giving sample 2074 and byte
  // 4148.
  std::size_t offset = 0;
  if (component > 0)
    offset = static_cast<std::size_t>(upright.area()) +
             static_cast<std::size_t>(component - 1) * width * height;
  offset += static_cast<std::size_t>((at.y >> shift) * width + (at.x >> shift));
  offset *= bytes;
  int value = raw[offset];
  if (bytes == 2) value |= raw[offset + 1] << 8;
  return value;
}

std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Samples : public ::testing::TestWithParam<Coding> {};

// The coded values under a few points, corners included, against the
// tool's own decode at its depth: luma and the chroma samples covering
// each point, the file's turn undone.
TEST_P(Samples, ReadTheCodedValuesUnderAPoint) {
  const Coding& coding = GetParam();
  const fixtures::TempDir dir;
  const std::string raw = dir.file("frame.yuv");
  {
    const std::vector<std::uint8_t> frame = rampFrame(coding);
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frame.data()),
              static_cast<std::streamsize>(frame.size()));
  }
  const std::string coded = dir.file("coded.mkv");
  const std::string clip = dir.file(std::string("clip.") + coding.container);
  const std::string size =
      std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_TRUE(fixtures::runFfmpeg(
      "-f rawvideo -pix_fmt " + std::string(coding.pixelFormat) + " -s " +
      size + " -i " + raw + " " + coding.codec + " " + coded));
  // Copying the stream adds the rotation without encoding again, leaving the coded values as they
  // were.
  ASSERT_TRUE(
      fixtures::runFfmpeg("-i " + coded + " -c copy -metadata:s:v:0 rotate=" +
                          std::to_string(coding.rotation) + " " + clip));
  const std::string decoded = dir.file("decoded.yuv");
  ASSERT_TRUE(fixtures::runFfmpeg("-i " + clip + " -f rawvideo -pix_fmt " +
                                  coding.pixelFormat + " " + decoded));
  const std::vector<std::uint8_t> tools = readAll(decoded);

  Frame frame;
  ASSERT_TRUE(testing::readFirstFrame(clip, frame));
  const cv::Size upright = frame.size();
  const bool quarter = coding.rotation % 180 != 0;
  // Fatal on mismatch, because this size also sets the plane offsets in toolsSample.
  ASSERT_EQ(upright,
            quarter ? cv::Size(kHeight, kWidth) : cv::Size(kWidth, kHeight));
  // Odd coordinates check the rounding down to a shared chroma sample: with halved chroma, (5, 3)
  // reads (2, 1).
  for (const cv::Point at :
       {cv::Point(0, 0), cv::Point(5, 3), cv::Point(upright.width - 1, 0),
        cv::Point(upright.width - 1, upright.height - 1), cv::Point(20, 13)}) {
    SCOPED_TRACE(at);
    const std::optional<CodedSample> sample = codedSampleAt(frame, at);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->family, "Y'CbCr");
    EXPECT_EQ(sample->bits, coding.bits);
    ASSERT_EQ(sample->values.size(), 3U);
    for (int component = 0; component < 3; ++component) {
      EXPECT_EQ(sample->values[component],
                toolsSample(tools, coding, upright, component, at))
          << "component " << component;
    }
  }
  EXPECT_FALSE(codedSampleAt(frame, {upright.width, 0})) << "outside";
  EXPECT_EQ(describe(CodedSample{"Y'CbCr", 10, {512, 480, 530}}),
            "Y'CbCr 10-bit 512 480 530");
}

// Both encoders run losslessly. The names become test name suffixes, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Codings, Samples,
    ::testing::Values(Coding{"yuv420p", "yuv420p", 8, 1, "-c:v ffv1", "mkv", 0},
                      Coding{"yuv420p10", "yuv420p10le", 10, 1, "-c:v ffv1",
                             "mkv", 0},
                      Coding{"yuv444p_turned", "yuv444p", 8, 0,
                             "-c:v libx264 -qp 0", "mp4", 90},
                      Coding{"yuv420p_upside_down", "yuv420p", 8, 1,
                             "-c:v libx264 -qp 0", "mp4", 180},
                      Coding{"yuv444p_turned_back", "yuv444p", 8, 0,
                             "-c:v libx264 -qp 0", "mp4", 270}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drs
