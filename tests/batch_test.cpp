#include "app/batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

// A request by number with the offset.
BatchRequest byNumber(const std::string& first, const std::string& second,
                      const std::string& output, FrameIndex offset) {
  BatchRequest request;
  request.first = first;
  request.second = second;
  request.output = output;
  request.offset = offset;
  return request;
}

constexpr int kFrames = 12;
constexpr int kDamaged = 7;

// A source, and an encode of it with one frame damaged (a grey box over
// it): the worst pair.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v " +
        std::to_string(kFrames) + " -pix_fmt yuv420p10le -c:v ffv1 " + source));
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-i " + source +
        " -vf \"drawbox=x=0:y=0:w=64:h=48:color=gray:t=fill:enable='eq(n," +
        std::to_string(kDamaged) +
        ")'\" -pix_fmt yuv420p10le -c:v libx264 -crf 20 " + encode));
  }
  // FFmpeg's own averages over the pair, second shifted by `offset`.
  std::string toolsAverages(int offset) const {
    const std::string shift =
        offset > 0 ? "[1:v]trim=start_frame=" + std::to_string(offset) +
                         ",setpts=PTS-STARTPTS[b];[0:v][b]"
                   : "[0:v][1:v]";
    return fixtures::commandOutput("ffmpeg -nostdin -hide_banner -i " + source +
                                   " -i " + encode + " -lavfi \"" + shift +
                                   "psnr=shortest=1\" -f null - 2>&1");
  }

  fixtures::TempDir dir;
  std::string source = dir.file("source.mkv");
  std::string encode = dir.file("encode.mp4");
  std::string csv = dir.file("pairs.csv");
  std::ostringstream console;
};

// A row a pair, frame numbers and times of each, then the means as
// FFmpeg's filter gives its averages; the worst pair told.
TEST_F(Batch, WritesARowAPairAndTheMeansAndTellsTheWorst) {
  ASSERT_EQ(runBatch(byNumber(source, encode, csv, 0), console), kExitOk)
      << console.str();
  const auto rows = fixtures::readCsv(csv);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames + 2));
  EXPECT_EQ(rows.front().size(), 9U);
  EXPECT_EQ(rows[1][0], "0");
  EXPECT_EQ(rows[1][1], "0.000");
  EXPECT_EQ(rows[kDamaged + 1][0], std::to_string(kDamaged));
  EXPECT_EQ(rows[kDamaged + 1][3], "0.280");
  EXPECT_EQ(rows.back()[0], "mean");
  std::smatch average;
  const std::string tools = toolsAverages(0);
  ASSERT_TRUE(
      std::regex_search(tools, average,
                        std::regex("y:([0-9.]+) u:([0-9.]+) v:([0-9.]+) "
                                   "average:([0-9.]+)")))
      << tools;
  for (int figure = 0; figure < 4; ++figure) {
    EXPECT_NEAR(std::stod(rows.back()[4 + figure]),
                std::stod(average[figure + 1]), 0.01)
        << figure;
  }
  EXPECT_NE(console.str().find("worst pair: frame 7 of the first and frame 7 "
                               "of the second"),
            std::string::npos)
      << console.str();
}

// --offset=N pairs frame n of the first with n + N of the second, as the
// tool does with the second trimmed by N.
TEST_F(Batch, TheOffsetShiftsTheSecond) {
  ASSERT_EQ(runBatch(byNumber(source, encode, csv, 2), console), kExitOk);
  const auto rows = fixtures::readCsv(csv);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames - 2 + 2));
  EXPECT_EQ(rows[1][0], "0");
  EXPECT_EQ(rows[1][2], "2");
  std::smatch average;
  const std::string tools = toolsAverages(2);
  ASSERT_TRUE(std::regex_search(tools, average, std::regex("y:([0-9.]+)")))
      << tools;
  EXPECT_NEAR(std::stod(rows.back()[4]), std::stod(average[1]), 0.01);
  EXPECT_NE(console.str().find("frame 5 of the first and frame 7 of the "
                               "second"),
            std::string::npos)
      << console.str();
}

// A file is written whole or not at all: no file, and no part of one, is
// left where the run fails.
TEST_F(Batch, BadInputLeavesNoFileAndSaysWhy) {
  struct Case {
    std::string first;
    std::string output;
    const char* word;
  };
  const std::string cut = dir.file("cut.mp4");
  {
    std::ofstream empty(cut);
    empty << "not a video";
  }
  for (const Case& c :
       {Case{dir.file("missing.mkv"), csv, "can't open video."},
        Case{cut, csv, "can't open video."},
        Case{source, dir.file("no/such/folder.csv"), "can't write "}}) {
    std::ostringstream told;
    EXPECT_EQ(runBatch(byNumber(c.first, encode, c.output, 0), told),
              kExitFailure)
        << c.first;
    EXPECT_NE(told.str().find(c.word), std::string::npos) << told.str();
    EXPECT_EQ(fixtures::filesNamedFrom(c.output), std::vector<std::string>{})
        << c.output;
  }
  std::ostringstream told;
  EXPECT_EQ(runBatch(byNumber(source, encode, csv, kFrames + 5), told),
            kExitFailure);
  EXPECT_NE(told.str().find("no frames to compare."), std::string::npos)
      << "an offset past the end: " << told.str();
  EXPECT_FALSE(std::filesystem::exists(csv));
}

// The temporary is the run's own: another run's beside it, under way
// with the same output, is neither cut short nor taken for this one's.
TEST_F(Batch, AnotherRunsTemporaryIsLeftAsItIs) {
  const std::string others = csv + ".partial";
  std::ofstream(others) << "another run's first rows\n";
  ASSERT_EQ(runBatch(byNumber(source, encode, csv, 0), console), kExitOk);
  EXPECT_EQ(fixtures::filesNamedFrom(csv),
            (std::vector<std::string>{"pairs.csv", "pairs.csv.partial"}));
  std::ifstream left(others);
  std::string line;
  std::getline(left, line);
  EXPECT_EQ(line, "another run's first rows");
  EXPECT_EQ(fixtures::readCsv(csv).size(),
            static_cast<std::size_t>(kFrames + 2));
}

}  // namespace
}  // namespace drs
