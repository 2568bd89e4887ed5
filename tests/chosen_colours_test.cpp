// The player shows and saves each video by the tags chosen for it beside
// the other, and its label tells where they came from: an untagged
// rendition beside its BT.709 source, and a matrix set for it alone.
// Against FFmpeg's tool, converting the same frame with that matrix.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>

#include "player/band.h"
#include "player/loop.h"
#include "player/picture.h"
#include "player/snapshot.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

constexpr int kFrames = 4;
// Every pixel, the edges of the bars too: the screen's fast 8-bit
// converter rounds a little otherwise than the tool's.
constexpr double kMostLevelsOff = 3.0;

// The first frame as the tool converts it by `matrix` from limited range,
// as `ffmpeg -pix_fmt rgb24` does.
cv::Mat toolsPicture(const fixtures::TempDir& dir, const std::string& clip,
                     const std::string& matrix) {
  const std::string png = dir.file("tool-" + matrix + ".png");
  if (!fixtures::runFfmpeg("-i " + clip + " -frames:v 1 -vf scale=" +
                           "in_color_matrix=" + matrix +
                           ":in_range=tv:out_range=pc,format=rgb24 " + png))
    return {};
  return cv::imread(png, cv::IMREAD_COLOR);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Setting {
  const char* name;
  TagSettings second;
  const char* toolMatrix;  // what the tool converts the rendition by
  const char* label;       // how the rendition's line ends
};

void PrintTo(const Setting& setting, std::ostream* out) {
  *out << setting.name;
}

TagSettings matrixSet(AVColorSpace matrix) {
  TagSettings settings;
  settings.matrix = matrix;
  return settings;
}

class ChosenColours : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::writeColourBars(source, 1280, 720, kFrames, true));
    ASSERT_TRUE(fixtures::writeColourBars(rendition, 480, 270, kFrames, false));
  }
  fixtures::TempDir dir;
  fixtures::TempDir folder;
  std::string source = dir.file("source.mkv");
  std::string rendition = dir.file("rendition.mkv");
};

TEST_P(ChosenColours, ShowSaveAndLabelTheRendition) {
  const Setting& setting = GetParam();
  testing::Script script;
  script.keys = {testing::kSpace};
  PlayerState state;
  state.tagSettings[1] = setting.second;
  ASSERT_TRUE(testing::openPlayer(state, script, source, rendition));
  runPlayer(state);
  EXPECT_TRUE(endsWith(videoLine(state, 0), "   yuv420p BT.709 limited"))
      << videoLine(state, 0);
  EXPECT_TRUE(endsWith(videoLine(state, 1), setting.label))
      << videoLine(state, 1);
  const SavedFiles saved = saveFrames(state, folder.path().string());
  ASSERT_EQ(saved.paths.size(), 3U) << saved.failure;
  const cv::Mat tool = toolsPicture(dir, rendition, setting.toolMatrix);
  ASSERT_FALSE(tool.empty());
  EXPECT_LE(
      testing::mostApart(cv::imread(saved.paths[2], cv::IMREAD_COLOR), tool),
      kMostLevelsOff)
      << "p's frame of the rendition";
  // The screen's own conversion of the whole frame, as the difference
  // view's figure takes it.
  EXPECT_LE(testing::mostApart(
                state.picture.converters[1].whole(state.videos[1].frame), tool),
            kMostLevelsOff)
      << "the screen's";
}

INSTANTIATE_TEST_SUITE_P(
    Renditions, ChosenColours,
    ::testing::Values(
        Setting{"untagged_takes_the_sources_tags",
                {},
                "bt709",
                "   yuv420p BT.709 limited (from the other)"},
        // Neither the source's matrix nor the guess for its own size.
        Setting{"set_for_the_second_alone", matrixSet(AVCOL_SPC_BT2020_NCL),
                "bt2020",
                "   yuv420p BT.2020 limited (matrix set; range, primaries, "
                "transfer from the other)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace drs
