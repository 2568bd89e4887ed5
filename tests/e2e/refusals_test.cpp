// What the program refuses, it refuses the same way every time: a file
// that does not open, an option it does not know, a batch run short of a
// path, a window system that fails it. Each run ends by itself with its
// message and status, never by a signal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

constexpr int kExitFailureStatus = 255;
constexpr char kCannotOpen[] = "can't open video. ";
constexpr char kNoWindow[] = "can't open a window: no display found. ";
// Two videos opening at once once crashed one run in seven on bad input:
// enough runs to show such a race.
constexpr int kRunsEach = 50;

std::string writeBytes(const fixtures::TempDir& dir, const std::string& name,
                       const std::string& bytes) {
  std::ofstream(dir.file(name), std::ios::binary) << bytes;
  return dir.file(name);
}

std::string goodClip(const fixtures::TempDir& dir, const std::string& name) {
  EXPECT_TRUE(fixtures::writeClip(
      dir.file(name), {{160, 120}, 10, 25.0, fixtures::kFirstReel}));
  return dir.file(name);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// FFmpeg's own tool's last word on a file it cannot open: "PATH: why".
std::string ffmpegVerdict(const std::string& path) {
  std::string said = fixtures::commandOutput(
      "ffmpeg -nostdin -hide_banner -i '" + path + "' 2>&1");
  while (!said.empty() && said.back() == '\n') said.pop_back();
  return said.substr(said.rfind('\n') + 1);
}

struct BadFile {
  const char* name;
  std::function<std::string(const fixtures::TempDir&)> make;
};

const std::vector<BadFile>& badFiles() {
  static const std::vector<BadFile> all = {
      {"missing", [](auto& d) { return d.file("missing.mp4"); }},
      {"empty", [](auto& d) { return writeBytes(d, "empty.mp4", ""); }},
      {"folder",
       [](auto& d) {
         std::filesystem::create_directory(d.file("folder"));
         return d.file("folder");
       }},
      {"dev_null", [](auto&) { return std::string("/dev/null"); }},
      {"text",
       [](auto& d) { return writeBytes(d, "notes.txt", "not a video\n"); }},
      // Its header cut short: the index of its frames never comes.
      {"truncated_mp4",
       [](auto& d) {
         const std::string path = d.file("cut.mp4");
         EXPECT_TRUE(fixtures::runFfmpeg(
             "-f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 25 " + path));
         EXPECT_TRUE(fixtures::cutOff(path, 600));
         return path;
       }},
  };
  return all;
}

class NotAVideo : public ::testing::TestWithParam<std::size_t> {};

// In either place, every run: the message, FFmpeg's reason for that very
// file on standard error, the status, and no window.
TEST_P(NotAVideo, GetsItsMessageAndReasonEveryRun) {
  fixtures::TempDir dir;
  const std::string bad = badFiles()[GetParam()].make(dir);
  const std::string good = goodClip(dir, "good.avi");
  const std::string reason = ffmpegVerdict(bad);
  ASSERT_EQ(reason.rfind(bad + ": ", 0), 0U) << reason;
  for (int run = 0; run < kRunsEach; ++run) {
    const bool first = run % 2 == 0;
    Session session(first ? std::vector<std::string>{bad, good}
                          : std::vector<std::string>{good, bad});
    const Finished ended = session.finish();
    ASSERT_EQ(ended.status, kExitFailureStatus) << "run " << run << "\n"
                                                << ended.err;
    ASSERT_TRUE(endsWith(ended.out, kCannotOpen)) << ended.out;
    const std::string told = first ? "[1] " : "[2] ";
    ASSERT_EQ(ended.err, told + reason + "\n") << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, NotAVideo,
                         ::testing::Range<std::size_t>(0, badFiles().size()),
                         [](const auto& info) {
                           return std::string(badFiles()[info.param].name);
                         });

// Neither opens: both say why.
TEST(NotAVideo, BothMissingSayWhyEach) {
  for (int run = 0; run < kRunsEach; ++run) {
    Session session({"/nx/one.mp4", "/nx/two.mp4"});
    const Finished ended = session.finish();
    ASSERT_EQ(ended.status, kExitFailureStatus) << "run " << run;
    ASSERT_TRUE(endsWith(ended.out, kCannotOpen)) << ended.out;
    ASSERT_EQ(ended.err,
              "[1] /nx/one.mp4: No such file or directory\n"
              "[2] /nx/two.mp4: No such file or directory\n");
  }
}

// A misspelt option would otherwise play as if it had not been given.
TEST(UnknownOptions, AreRefusedByName) {
  fixtures::TempDir dir;
  const std::string clip = goodClip(dir, "clip.avi");
  for (const char* option : {"--ofset=3", "--shards=1/2", "-x", "--views=2",
                             "--cache", "-q=1", "--metric=rows.csv"}) {
    Session session({clip, option, clip});
    const Finished ended = session.finish();
    EXPECT_EQ(ended.status, kExitFailureStatus) << option;
    EXPECT_TRUE(
        endsWith(ended.out, std::string("unknown option: ") + option + "\n"))
        << ended.out;
  }
}

// A run that writes files may run where nobody answers: it asks nothing.
TEST(BatchRun, ShortOfAPathAsksNothing) {
  fixtures::TempDir dir;
  const std::string clip = goodClip(dir, "clip.avi");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--metrics=" + dir.file("rows.csv"), clip},
        std::vector<std::string>{"--metrics=" + dir.file("rows.csv")}}) {
    Session session(words, clip + "\n" + clip + "\n");
    const Finished ended = session.finish();
    EXPECT_EQ(ended.status, kExitFailureStatus);
    EXPECT_EQ(ended.out,
              "usage: dualreelscope --metrics=FILE.csv first.mp4 second.mp4 "
              "[--offset=N]\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("rows.csv")));
  }
}

// Qt ends the process by abort() where it finds no way to show a window
// on the display it was given; the program says so and ends plainly.
TEST(WindowSystem, AFailingOneEndsWithTheNoDisplayMessage) {
  if (!haveDisplay()) GTEST_SKIP() << "needs an X display";
  const char* launcher = std::getenv("DUALREELSCOPE_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0')
    GTEST_SKIP() << "Windows' own window has no platform plugin to miss";
  fixtures::TempDir dir;
  const std::string clip = goodClip(dir, "clip.avi");
  setenv("QT_QPA_PLATFORM", "none-such", 1);
  Session session({clip, clip});
  const Finished ended = session.finish();
  unsetenv("QT_QPA_PLATFORM");
  EXPECT_EQ(ended.status, kExitFailureStatus) << ended.err;
  EXPECT_TRUE(endsWith(ended.out, kNoWindow)) << ended.out;
}

}  // namespace
}  // namespace drs::e2e
