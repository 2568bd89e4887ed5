#include "player/snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <winerror.h>
#endif

#include "platform/platform.h"
#include "player/loop.h"
#include "tests/decoded.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"
#include "tests/harness.h"

namespace drs {
namespace {

TEST(SavedFrames, AreNamedByVideoAndFrame) {
  struct Case {
    const char* path;
    FrameIndex frame;
    int copy;
    const char* name;
  };
  for (const Case& c :
       {Case{"/videos/encode.mp4", 123, 1, "encode-frame000123.png"},
        Case{"C:\\videos\\source.mkv", 0, 1, "source-frame000000.png"},
        Case{"clip.v2.mp4", 7, 2, "clip.v2-frame000007-2.png"},
        Case{"noextension", 1234567, 1, "noextension-frame1234567.png"},
        Case{".hidden", 5, 3, ".hidden-frame000005-3.png"}}) {
    EXPECT_EQ(savedName(videoName(c.path), c.frame, c.copy), c.name) << c.path;
  }
}

// A new file is written whole; a file there is left as it is; a folder
// that is not there is told in the system's words.
TEST(NewFiles, AreNeverWrittenOverAndFailuresAreTold) {
  const fixtures::TempDir dir;
  const std::string path = dir.file("new.png");
  const std::vector<unsigned char> bytes{'o', 'n', 'e'};
  EXPECT_EQ(writeNewFile(path, bytes).outcome, NewFile::Written);
  EXPECT_EQ(writeNewFile(path, {'t', 'w', 'o'}).outcome, NewFile::Exists);
  std::ifstream kept(path);
  std::string word;
  kept >> word;
  EXPECT_EQ(word, "one");
  const NewFileResult missing =
      writeNewFile(dir.file("missing") + "/new.png", bytes);
  EXPECT_EQ(missing.outcome, NewFile::Failed);
  EXPECT_FALSE(missing.reason.empty());
}

// The most a saved frame's value may differ from the tool's, in levels of
// its depth: the two scalers round their sums apart.
constexpr double kMostLevelsOff = 2.0;
constexpr double kSixteenBitsPerTenBitLevel = 64.0;

// What the system itself says of a folder that is not there, as the
// program passes it on: Windows ends its words with a full stop and a new
// line, which the program leaves off.
std::string systemWordsForAMissingFolder() {
#ifdef _WIN32
  std::string words = std::system_category().message(ERROR_PATH_NOT_FOUND);
  while (!words.empty() &&
         (words.back() == '.' || words.back() == '\r' || words.back() == '\n'))
    words.pop_back();
  return words;
#else
  return std::generic_category().message(ENOENT);
#endif
}

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 10-bit and 8-bit 4:4:4, losslessly coded, tagged BT.709.
    const std::string tags =
        " -color_primaries bt709 -color_trc bt709 -colorspace bt709 "
        "-color_range tv -c:v ffv1 ";
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 4 -pix_fmt "
        "yuv444p10le" +
        tags + first));
    ASSERT_TRUE(fixtures::runFfmpeg(
        "-f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 4 -pix_fmt "
        "yuv444p" +
        tags + second));
  }
  void play(const std::deque<int>& keys) {
    script.keys = keys;
    ASSERT_TRUE(testing::openPlayer(state, script, first, second));
    state.saveFolder = folder.path().string();
    runPlayer(state);
  }
  // As the program names what it saves: the folder as it was given, a
  // slash, the name; on Windows too, where the folder's own separators are
  // backslashes.
  std::string saved(const std::string& name) const {
    return folder.path().string() + "/" + name;
  }

  fixtures::TempDir dir;
  fixtures::TempDir folder;
  std::string first = dir.file("deep.mkv");
  std::string second = dir.file("plain.mkv");
  testing::Script script;
  PlayerState state;
};

// p writes the picture shown and both frames whole, each at its own depth,
// as the tool decodes them; pressed again on the same pair, it writes new
// files beside them.
TEST_F(SaveTest, WritesThePictureAndBothFramesAtTheirDepthsNeverOverwriting) {
  play({testing::kSpace, testing::kRightArrow, 'p', 'p'});
  const std::string console = script.console.str();
  EXPECT_NE(console.find("\nsaved " + saved("view-frame000001.png") + " " +
                         saved("deep-frame000001.png") + " " +
                         saved("plain-frame000001.png") + "\n"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find(saved("plain-frame000001-2.png") + "\n\rpercent"),
            std::string::npos)
      << "the status line goes on below: " << console;

  const cv::Mat view = cv::imread(saved("view-frame000001.png"));
  ASSERT_FALSE(script.shown.empty());
  EXPECT_EQ(cv::norm(view, script.shown.back(), cv::NORM_INF), 0.0)
      << "the picture as shown";

  const cv::Mat deep =
      cv::imread(saved("deep-frame000001.png"), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(deep.depth(), CV_16U) << "more than 8 bits: 16-bit PNG";
  EXPECT_LE(testing::mostApart(deep, testing::toolsRgb(first, 1, "rgb48le",
                                                       dir.file("deep.png"))),
            kMostLevelsOff * kSixteenBitsPerTenBitLevel);
  const cv::Mat plain =
      cv::imread(saved("plain-frame000001.png"), cv::IMREAD_UNCHANGED);
  EXPECT_EQ(plain.depth(), CV_8U);
  EXPECT_LE(testing::mostApart(plain, testing::toolsRgb(second, 1, "rgb24",
                                                        dir.file("plain.png"))),
            kMostLevelsOff);
  EXPECT_TRUE(std::filesystem::exists(saved("deep-frame000001-2.png")));
}

// A file of the name is left as it is; a folder that cannot be written
// is told, and playing goes on.
TEST_F(SaveTest, LeavesFilesThereAndToldOfAFolderItCannotWrite) {
  {
    std::ofstream there(saved("view-frame000000.png"));
    there << "mine";
  }
  script.keys = {testing::kSpace, 'p'};
  ASSERT_TRUE(testing::openPlayer(state, script, first, second));
  state.saveFolder = folder.path().string();
  runPlayer(state);
  std::ifstream kept(saved("view-frame000000.png"));
  std::string word;
  kept >> word;
  EXPECT_EQ(word, "mine");
  EXPECT_TRUE(std::filesystem::exists(saved("view-frame000000-2.png")));

  testing::Script again;
  again.keys = {testing::kSpace, 'p', testing::kRightArrow};
  PlayerState other;
  ASSERT_TRUE(testing::openPlayer(other, again, first, second));
  other.saveFolder = folder.file("missing");
  runPlayer(other);
  EXPECT_NE(again.console.str().find("\ncan't save frames in " +
                                     folder.file("missing") + ": " +
                                     systemWordsForAMissingFolder() + "\n"),
            std::string::npos)
      << again.console.str();
  EXPECT_EQ(other.videos[0].shown, 1) << "the step after it was taken";
}

}  // namespace
}  // namespace drs
