// Two encodes of one 150 fps master, at 25 and 30 fps: frame k of the
// first is master frame 6k and frame j of the second master frame 5j, so
// pairing by time puts the very same picture side by side wherever 6k is
// a multiple of 5 (frame 50 of the first with frame 60 of the second).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/startup.h"
#include "player/facts.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

constexpr int kMasterFrames = 360;
constexpr double kMasterSeconds = kMasterFrames / 150.0;
constexpr int kFirstStep = 6;   // 150 / 25
constexpr int kSecondStep = 5;  // 150 / 30
constexpr int kFirstFrames = kMasterFrames / kFirstStep;
constexpr int kSamePicture = 50;  // of the first: master frame 300
constexpr int kItsSecond = 60;    // of the second: master frame 300 too
constexpr std::size_t kColumns = 9;

using Rows = std::vector<std::vector<std::string>>;

// The second's frame by time: the last whose time has come at the first's
// frame's, master frame 6k shown by the second's frame 6k / 5 rounded
// down.
int secondByTime(int first) { return first * kFirstStep / kSecondStep; }

class TwoRates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = std::make_unique<fixtures::TempDir>();
    for (const auto& [path, step] :
         {std::pair{first(), kFirstStep}, std::pair{second(), kSecondStep}}) {
      const std::string rate = std::to_string(150 / step);
      std::string arguments =
          "-f lavfi -i testsrc2=size=128x96:rate=150:duration=";
      arguments += std::to_string(kMasterSeconds);
      arguments += " -vf \"select='not(mod(n," + std::to_string(step) + "))'";
      arguments += ",setpts=N/(" + rate;
      arguments += "*TB)\" -r " + rate;
      arguments += " -pix_fmt yuv420p -c:v ffv1 " + path;
      ASSERT_TRUE(fixtures::runFfmpeg(arguments));
    }
  }
  static void TearDownTestSuite() { dir.reset(); }
  static std::string first() { return dir->file("first25.mkv"); }
  static std::string second() { return dir->file("second30.mkv"); }

  static BatchRequest byTime(const std::string& output) {
    BatchRequest request;
    request.first = first();
    request.second = second();
    request.output = output;
    request.pairBy = PairBy::Time;
    return request;
  }

  // FFmpeg's psnr filter on frame `one` of the first and `other` of the
  // second, each cut out of its video: its line of averages.
  static std::string toolsPsnr(int one, int other) {
    const auto cut = [](int input, int frame, const char* name) {
      return "[" + std::to_string(input) +
             ":v]trim=start_frame=" + std::to_string(frame) +
             ":end_frame=" + std::to_string(frame + 1) +
             ",setpts=PTS-STARTPTS[" + name + "];";
    };
    return fixtures::commandOutput("ffmpeg -nostdin -hide_banner -i " +
                                   first() + " -i " + second() + " -lavfi \"" +
                                   cut(0, one, "a") + cut(1, other, "b") +
                                   "[a][b]psnr\" -f null - 2>&1");
  }

  // One pair of clips for every test here: they only read them.
  static std::unique_ptr<fixtures::TempDir> dir;
  std::ostringstream console;
};

std::unique_ptr<fixtures::TempDir> TwoRates::dir;

// --pair=time in the batch: every row pairs the first's frame with the
// second's frame at its time; frame 50 with frame 60 is the same picture,
// infinite PSNR as FFmpeg's filter measures it, and a pair of two master
// frames apart is as far apart as the filter says.
TEST_F(TwoRates, ByTimeTheRowsPairTheFramesAtTheSameTime) {
  const std::string csv = dir->file("by_time.csv");
  ASSERT_EQ(runBatch(byTime(csv), console), kExitOk) << console.str();
  const Rows rows = fixtures::readCsv(csv);
  // Each video lasts the master's 2.4 s.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFirstFrames + 2));
  for (int first = 0; first < kFirstFrames; ++first) {
    const std::vector<std::string>& row = rows[first + 1];
    ASSERT_EQ(row.size(), kColumns);
    EXPECT_EQ(row[0], std::to_string(first));
    EXPECT_EQ(row[2], std::to_string(secondByTime(first))) << "row " << first;
    EXPECT_EQ(row[4] == "inf", first % kSecondStep == 0) << "row " << first;
  }
  const std::vector<std::string>& same = rows[kSamePicture + 1];
  EXPECT_EQ(same[1], "2.000");
  EXPECT_EQ(same[2], std::to_string(kItsSecond));
  EXPECT_EQ(same[3], "2.000");
  for (std::size_t figure = 4; figure < 8; ++figure)
    EXPECT_EQ(same[figure], "inf") << figure;
  EXPECT_EQ(same[8], "1.000000");
  const std::string tools = toolsPsnr(kSamePicture, kItsSecond);
  EXPECT_NE(tools.find("y:inf u:inf v:inf average:inf"), std::string::npos)
      << tools;

  const int apart = kSamePicture + 1;  // master 306 beside master 305
  std::smatch average;
  const std::string toolsApart = toolsPsnr(apart, secondByTime(apart));
  ASSERT_TRUE(std::regex_search(toolsApart, average,
                                std::regex("y:([0-9.]+) .*average:([0-9.]+)")))
      << toolsApart;
  EXPECT_NEAR(std::stod(rows[apart + 1][4]), std::stod(average[1]), 0.01);
  EXPECT_NEAR(std::stod(rows[apart + 1][7]), std::stod(average[2]), 0.01);
}

// The window pairs the frames as the batch does: each row's second frame
// is the one the player pairs with the row's first, by the reels' times,
// with an offset too.
TEST_F(TwoRates, TheWindowPairsAsTheBatchWrites) {
  testing::Script script;
  PlayerState state;
  ASSERT_TRUE(testing::openPlayer(state, script, first(), second()));
  Intent intent = state.intent;
  intent.pairBy = PairBy::Time;
  for (const FrameIndex offset : {FrameIndex{0}, FrameIndex{2}}) {
    intent.offset = offset;
    BatchRequest request = byTime(dir->file("offset.csv"));
    request.offset = offset;
    ASSERT_EQ(runBatch(request, console), kExitOk) << console.str();
    const Rows rows = fixtures::readCsv(request.output);
    ASSERT_GT(rows.size(), static_cast<std::size_t>(kSamePicture + 2));
    for (std::size_t row = 1; row + 1 < rows.size(); ++row) {
      const FrameIndex firstFrame = std::stoll(rows[row][0]);
      EXPECT_EQ(
          std::to_string(pairedSecond(intent, factsOf(state), firstFrame)),
          rows[row][2])
          << "offset " << offset << ", first's frame " << firstFrame;
    }
  }
}

// What Python's own reader of JSON takes from the file, as the CSV's rows:
// each pair's members in the CSV's columns, then the means; nothing where
// the file is not JSON (Infinity and NaN are not) or lacks a member.
Rows readJsonAsRows(const std::string& json, const std::string& script) {
  {
    // As bytes: the run is known again by them under wine.
    std::ofstream code(script, std::ios::binary);
    code << "import json, sys\n"
            "def refuse(word): sys.exit('not JSON: ' + word)\n"
            "with open(sys.argv[1]) as f: d = json.load(f, "
            "parse_constant=refuse)\n"
            "keys = ['first_frame', 'first_time_s', 'second_frame',\n"
            "        'second_time_s', 'psnr_y', 'psnr_u', 'psnr_v',\n"
            "        'psnr_all', 'ssim_y']\n"
            "print(','.join(keys))\n"
            "for p in d['pairs']: print(','.join(str(p[k]) for k in keys))\n"
            "print('mean,,,,' + ','.join(str(d['mean'][k]) for k in "
            "keys[4:]))\n";
  }
  const std::string lines =
      fixtures::commandOutput("python3 " + script + " " + json + " 2>&1");
  const std::string rows = json + ".rows";
  std::ofstream(rows) << lines;
  return fixtures::readCsv(rows);
}

// --metrics=F.json writes the CSV's figures as JSON that a strict reader
// takes, the infinite PSNR of the same picture as the string "inf".
TEST_F(TwoRates, JsonHoldsTheCsvsFigures) {
  const std::string csv = dir->file("figures.csv");
  const std::string json = dir->file("figures.json");
  ASSERT_EQ(runBatch(byTime(csv), console), kExitOk) << console.str();
  ASSERT_EQ(runBatch(byTime(json), console), kExitOk) << console.str();
  EXPECT_EQ(fixtures::filesNamedFrom(json),
            std::vector<std::string>{"figures.json"});
  const Rows fromCsv = fixtures::readCsv(csv);
  const Rows fromJson = readJsonAsRows(json, dir->file("rows.py"));
  ASSERT_EQ(fromJson.size(), fromCsv.size())
      << (fromJson.empty() ? "" : fromJson.front().front());
  for (std::size_t row = 0; row < fromCsv.size(); ++row) {
    ASSERT_EQ(fromJson[row].size(), fromCsv[row].size()) << "row " << row;
    for (std::size_t cell = 0; cell < fromCsv[row].size(); ++cell) {
      const std::string& written = fromCsv[row][cell];
      const std::string& read = fromJson[row][cell];
      if (row == 0 || written.empty() || written == "inf" ||
          written == "mean") {
        EXPECT_EQ(read, written) << "row " << row << ", column " << cell;
        continue;
      }
      EXPECT_DOUBLE_EQ(std::stod(read), std::stod(written))
          << "row " << row << ", column " << cell;
    }
  }
  EXPECT_EQ(fromJson[kSamePicture + 1][4], "inf");
}

}  // namespace
}  // namespace drs
