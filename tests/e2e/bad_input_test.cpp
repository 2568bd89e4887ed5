// Whatever a user throws at the program, in either position, gets a clear
// message or plays, and the program ends: by itself or on Esc.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <regex>

#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

using fixtures::ClipSpec;
using fixtures::kFirstReel;
using fixtures::kSecondReel;

constexpr int kExitFailureStatus = 255;
constexpr char kCannotOpen[] = "can't open video. ";
constexpr char kReadFailure[] = "failed to read frames. \n: ";
constexpr int kGoodFrames = 250;

enum class Outcome {
  CannotOpen,   // the message, status -1, no window
  Plays,        // a window, then Esc ends it with status 0
  ReadFailure,  // ends by itself with the read-failure report, status 0
  BadView,      // the message naming the views, status -1
};

// Makes the input in the folder and returns the path to give.
using MakeInput = std::function<std::string(const fixtures::TempDir&)>;

std::string writeBytes(const fixtures::TempDir& dir, const std::string& name,
                       const std::string& bytes) {
  std::ofstream(dir.file(name), std::ios::binary) << bytes;
  return dir.file(name);
}

std::string clipOf(const fixtures::TempDir& dir, const std::string& name,
                   const ClipSpec& recipe) {
  EXPECT_TRUE(fixtures::writeClip(dir.file(name), recipe)) << name;
  return dir.file(name);
}

std::string still(const fixtures::TempDir& dir, const std::string& name,
                  cv::Size size) {
  EXPECT_TRUE(cv::imwrite(dir.file(name),
                          fixtures::makeIndexedFrame(size, 5, kFirstReel)));
  return dir.file(name);
}

std::string randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A good clip with the bytes from `from` (a share of its length) to
// `to` overwritten with noise, or cut off there when `to` is 0.
std::string damagedClip(const fixtures::TempDir& dir, const std::string& name,
                        double from, double to) {
  std::string path = clipOf(dir, name, {{160, 120}, 100, 25.0, kFirstReel});
  const auto size = static_cast<double>(std::filesystem::file_size(path));
  const auto at = [size](double share) {
    return static_cast<std::uintmax_t>(size * share);
  };
  EXPECT_TRUE(to == 0.0
                  ? fixtures::cutOff(path, at(from))
                  : fixtures::damageBytes(path, at(from), at(to) - at(from)))
      << name;
  return path;
}

// A clip whose container reads but whose every frame's data is zeros: the
// AVI's index at the end stays, so it opens.
std::string undecodableClip(const fixtures::TempDir& dir) {
  const std::string good =
      clipOf(dir, "whole.avi", {{160, 120}, 100, 25.0, kFirstReel});
  std::string bytes = readAll(good);
  const std::size_t index = bytes.rfind("idx1");
  const std::size_t start = bytes.find("movi");
  EXPECT_NE(index, std::string::npos);
  EXPECT_LT(start, index);
  bytes.replace(start + 4, index - start - 4,
                std::string(index - start - 4, '\0'));
  return writeBytes(dir, "undecodable.avi", bytes);
}

struct Case {
  const char* name;
  MakeInput make;
  Outcome outcome;
  std::string keys = {};  // sent once the window shows, before Esc
  cv::Size partner = {160, 120};
};

const std::string kZoomAll =
    "e e e e e e e e e e e e e e e e e e e e e e e e e f Right";

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"missing", [](auto& d) { return d.file("missing.mp4"); },
       Outcome::CannotOpen},
      {"folder",
       [](auto& d) {
         std::filesystem::create_directory(d.file("folder"));
         return d.file("folder");
       },
       Outcome::CannotOpen},
      {"empty_file", [](auto& d) { return writeBytes(d, "empty.mp4", ""); },
       Outcome::CannotOpen},
      {"random_bytes",
       [](auto& d) {
         return writeBytes(d, "random.mp4", randomBytes(100000, 1));
       },
       Outcome::CannotOpen},
      {"text_named_mp4",
       [](auto& d) {
         return writeBytes(d, "text.mp4", "not a video at all\n");
       },
       Outcome::CannotOpen},
      {"empty_argument", [](auto&) { return std::string(); },
       Outcome::CannotOpen},
      // Where GStreamer's plugins are installed, its back end prints its
      // complaints about such a file, or waits for ever.
      {"audio_only",
       [](auto& d) {
         EXPECT_TRUE(
             fixtures::runFfmpeg("-f lavfi -i sine=frequency=440:duration=1 " +
                                 d.file("tone.mp3")));
         return d.file("tone.mp3");
       },
       Outcome::CannotOpen},
      {"cut_off", [](auto& d) { return damagedClip(d, "cut.avi", 0.5, 0.0); },
       Outcome::Plays},
      {"damaged_frames",
       [](auto& d) { return damagedClip(d, "damaged.avi", 0.3, 0.4); },
       Outcome::Plays},
      {"undecodable", [](auto& d) { return undecodableClip(d); },
       Outcome::ReadFailure},
      {"single_frame",
       [](auto& d) {
         return clipOf(d, "one.avi", {{160, 120}, 1, 25.0, kFirstReel});
       },
       Outcome::Plays},
      // Video writers round odd sizes down, so the smallest pictures are
      // stills.
      {"still_image",
       [](auto& d) {
         return still(d, "still.png", {64, 48});
       },
       Outcome::Plays},
      {"one_pixel",
       [](auto& d) {
         return still(d, "1x1.png", {1, 1});
       },
       Outcome::Plays, kZoomAll},
      {"seven_by_five",
       [](auto& d) {
         return still(d, "7x5.png", {7, 5});
       },
       Outcome::Plays, kZoomAll},
      {"cinema_4k",
       [](auto& d) {
         return clipOf(d, "4k.avi", {{4096, 2160}, 5, 24.0, kFirstReel});
       },
       Outcome::Plays, kZoomAll},
      {"wide_with_tall",
       [](auto& d) {
         return clipOf(d, "wide.avi", {{320, 40}, 10, 25.0, kFirstReel});
       },
       Outcome::Plays,
       kZoomAll,
       {40, 320}},
      {"no_frame_rate",
       [](auto& d) {
         return clipOf(d, "raw.mjpeg", {{160, 120}, 50, 25.0, kFirstReel});
       },
       Outcome::Plays},
      {"no_frame_count",
       [](auto& d) {
         return clipOf(d, "raw.h264",
                       {{160, 120}, 50, 25.0, kFirstReel, "avc1"});
       },
       Outcome::Plays},
      {"blanks_and_accents",
       [](auto& d) {
         return clipOf(d, "my clip é ü 日本.avi",
                       {{160, 120}, 50, 25.0, kFirstReel});
       },
       Outcome::Plays},
  };
  return all;
}

struct Position {
  const Case* input;
  bool first;
};

class BadInput
    : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {
 protected:
  void SetUp() override {
    if (!haveDisplay())
      GTEST_SKIP() << "needs an X display with xdotool and import";
  }
  fixtures::TempDir dir;
};

// The last status line must read as numbers: no nan, inf or negative share.
void expectReadableStatus(const std::string& out) {
  const std::size_t last = out.rfind("\rpercent: ");
  ASSERT_NE(last, std::string::npos) << out;
  static const std::regex kStatus(
      R"(\rpercent: [0-9]+\.[0-9]{2}%  fps: [0-9]+\.[0-9]{6})");
  EXPECT_TRUE(std::regex_match(out.substr(last), kStatus)) << out.substr(last);
}

TEST_P(BadInput, GetsAMessageOrPlaysAndEnds) {
  const auto [index, first] = GetParam();
  const Case& c = cases()[index];
  const std::string input = c.make(dir);
  const std::string other =
      clipOf(dir, "other.avi",
             {c.partner, kGoodFrames, 30.0, first ? kSecondReel : kFirstReel});
  Session session(first ? std::vector<std::string>{input, other}
                        : std::vector<std::string>{other, input});
  if (c.outcome == Outcome::Plays) {
    const std::optional<std::string> window = session.waitForWindow();
    ASSERT_TRUE(window) << session.finish(1).err;
    if (!c.keys.empty()) Session::sendKeys(*window, c.keys);
    // Esc ends the program without a status line of its own. The keys
    // before it are handled first, in order: the exit status tells that
    // the program came through them.
    EXPECT_TRUE(session.waitForOutput("\rpercent: ")) << session.out();
    Session::sendKeys(*window, "Escape");
  }
  const Finished run = session.finish();
  switch (c.outcome) {
    case Outcome::CannotOpen:
      EXPECT_EQ(run.status, kExitFailureStatus);
      EXPECT_EQ(
          run.out.substr(run.out.size() - std::string(kCannotOpen).size()),
          kCannotOpen);
      // Only the program's own words: which video, and why, as FFmpeg
      // tells it.
      EXPECT_EQ(run.err.rfind((first ? "[1] " : "[2] ") + input + ": ", 0), 0U)
          << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      break;
    case Outcome::Plays:
      EXPECT_EQ(run.status, 0) << run.err;
      expectReadableStatus(run.out);
      break;
    case Outcome::ReadFailure:
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_NE(run.err.find(kReadFailure), std::string::npos) << run.err;
      break;
    case Outcome::BadView:
      break;
  }
  EXPECT_EQ(run.out.find("nan"), std::string::npos);
  EXPECT_EQ(run.err.find(" @ 0x"), std::string::npos)
      << "no decoder messages: " << run.err;
}

std::string caseName(
    const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& info) {
  return std::string(cases()[std::get<0>(info.param)].name) +
         (std::get<1>(info.param) ? "_first" : "_second");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInput,
    ::testing::Combine(::testing::Range<std::size_t>(0, cases().size()),
                       ::testing::Bool()),
    caseName);

// Options are looked at before anything else is asked or opened.
TEST(BadOptions, RefusedOrIgnoredWithAClearWord) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display";
  struct Option {
    const char* argument;
    const char* word;  // the start of the program's message
  };
  for (const Option& option :
       {Option{"-v=0", "invalid view: use 1"},
        Option{"-v=7", "invalid view: use 1"},
        Option{"-v=-1", "invalid view: use 1"},
        Option{"--view=2147483648", "invalid view: use 1"},
        Option{"--view=abc", "invalid view: use 1"},
        Option{"-v", "invalid view: use 1"},
        Option{"--cache=lots", "invalid cache size: use a size such as 2G"},
        Option{"--cache=0", "invalid cache size: use a size such as 2G"},
        Option{"--cache=", "invalid cache size: use a size such as 2G"},
        Option{"--offset=ten", "invalid offset: use a whole number"},
        Option{"--offset=1.5", "invalid offset: use a whole number"},
        Option{"--offset=", "invalid offset: use a whole number"},
        Option{"--start=-1", "invalid start: use a frame number from 0"},
        Option{"--start=1.5", "invalid start: use a frame number from 0"},
        Option{"--pair=frames", "invalid pairing: use --pair=number"},
        Option{"--matrix=bt709", "invalid matrix: use 601, 709"},
        Option{"--range=,studio", "invalid range: use limited, tv"}}) {
    Session session({"a.avi", "b.avi", option.argument});
    const Finished run = session.finish();
    EXPECT_EQ(run.status, kExitFailureStatus) << option.argument;
    EXPECT_NE(run.out.find(option.word), std::string::npos)
        << option.argument << ": " << run.out;
    EXPECT_EQ(run.out.find("video file #"), std::string::npos);
    EXPECT_EQ(run.out.find("can't open video"), std::string::npos)
        << "refused before anything is opened";
  }
}

// Two good clips of 250 frames, the first and the second reel.
std::pair<std::string, std::string> goodPair(const fixtures::TempDir& dir) {
  return {
      clipOf(dir, "first.avi", {{160, 120}, kGoodFrames, 25.0, kFirstReel}),
      clipOf(dir, "second.avi", {{160, 120}, kGoodFrames, 25.0, kSecondReel})};
}

// A start past the first video's end, as a frame or as a time, ends the
// run with the video's length named and the bad-input status.
TEST(BadOptions, AStartPastTheEndNamesTheLength) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display";
  fixtures::TempDir dir;
  const auto [first, second] = goodPair(dir);
  for (const auto& [option, message] :
       {std::pair{"--start=99999",
                  "invalid start: the first video has 250 frames (0 to "
                  "249).\n"},
        std::pair{"--start=10.5s",
                  "invalid start: the first video has 250 frames (0 to "
                  "249), the last at 9.960s.\n"}}) {
    Session session({first, second, option});
    const Finished run = session.finish();
    EXPECT_EQ(run.status, kExitFailureStatus) << option << ": " << run.out;
    const std::size_t told = run.out.rfind(message);
    ASSERT_NE(told, std::string::npos) << option << ": " << run.out;
    EXPECT_EQ(told + std::string(message).size(), run.out.size())
        << "the last word";
  }
}

// A budget for the frames given on the command line plays as any other.
TEST(GoodOptions, ACacheSizeOfItsOwnPlays) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display";
  fixtures::TempDir dir;
  const auto [first, second] = goodPair(dir);
  Session session({first, second, "--cache=64M"});
  const std::optional<std::string> window = session.waitForWindow();
  ASSERT_TRUE(window) << session.finish(1).err;
  // Playing: Esc ends the program without a status line of its own.
  EXPECT_TRUE(session.waitForOutput("\rpercent: ")) << session.out();
  Session::sendKeys(*window, "Escape");
  const Finished run = session.finish();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  expectReadableStatus(run.out);
}

}  // namespace
}  // namespace drs::e2e

namespace drs::e2e {
namespace {

// The display taken away for as long as it lives, where the program runs
// on this system itself: under wine, the launcher needs it for itself.
class WithoutDisplay {
 public:
  WithoutDisplay() {
    const char* launcher = std::getenv("DUALREELSCOPE_LAUNCHER");
    const char* display = std::getenv("DISPLAY");
    if ((launcher != nullptr && *launcher != '\0') || display == nullptr)
      return;
    saved_ = display;
    unsetenv("DISPLAY");
  }
  ~WithoutDisplay() {
    if (!saved_.empty()) setenv("DISPLAY", saved_.c_str(), 1);
  }
  WithoutDisplay(const WithoutDisplay&) = delete;
  WithoutDisplay& operator=(const WithoutDisplay&) = delete;
  WithoutDisplay(WithoutDisplay&&) = delete;
  WithoutDisplay& operator=(WithoutDisplay&&) = delete;

 private:
  std::string saved_;
};

// --metrics=- writes the rows to standard output with no display at all,
// and tells the means on standard error; a file that cannot be written
// gets a word and the failure status.
TEST(Metrics, WritesRowsWithNoDisplayAndRefusesAFolderItCannotWrite) {
  fixtures::TempDir dir;
  const std::string first =
      clipOf(dir, "first.avi", {{160, 120}, 10, 25.0, kFirstReel});
  const std::string second =
      clipOf(dir, "second.avi", {{160, 120}, 10, 25.0, kFirstReel});
  const WithoutDisplay noDisplay;
  Session rows({first, second, "--metrics=-"});
  const Finished written = rows.finish();
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out.rfind("first_frame,first_time_s,second_frame,", 0), 0U)
      << "rows alone, no manual before them: " << written.out;
  EXPECT_NE(written.out.find("\n9,0.360,9,0.360,inf,inf,inf,inf,1.000000\n"),
            std::string::npos)
      << written.out;
  EXPECT_NE(written.out.find("\nmean,,,,inf,inf,inf,inf,1.000000\n"),
            std::string::npos)
      << written.out;
  EXPECT_NE(written.err.find("pairs measured: 10\n"), std::string::npos)
      << written.err;

  Session refused({first, second, "--metrics=" + dir.file("missing/p.csv")});
  const Finished told = refused.finish();
  EXPECT_EQ(told.status, kExitFailureStatus);
  EXPECT_NE(told.out.find("can't write "), std::string::npos) << told.out;
}

}  // namespace
}  // namespace drs::e2e
