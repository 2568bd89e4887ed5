// The real program on a list of pairs, as a job array's task runs it: its
// status as the shell sees it, and what a task killed mid-pair leaves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/session.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/files.h"
#include "tests/fixtures/tempdir.h"

namespace drs::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kExitFailureStatus = 255;  // -1 as a shell reads it
constexpr int kFrames = 6;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class PairListRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::writeClip(
        first, {{64, 48}, kFrames, 25.0, fixtures::kFirstReel}));
    ASSERT_TRUE(fixtures::writeClip(
        second, {{64, 48}, kFrames, 25.0, fixtures::kSecondReel}));
  }
  void writeList(const std::string& text) const {
    std::ofstream(list, std::ios::binary) << text;
  }

  fixtures::TempDir dir;
  std::string first = dir.file("a.avi");
  std::string second = dir.file("b.avi");
  std::string list = dir.file("list.csv");
};

// A task killed while a pair is under way leaves nothing under that
// pair's name, only its own temporary beside it, which no later run takes
// for its own: run again, the task writes the file whole.
TEST_F(PairListRun, AKilledRunLeavesNoPartOfThePairUnderWay) {
  const std::string stuck = dir.file("stuck.avi");
  // Opening a pipe waits for a writer: the second pair stays under way
  // until the run is killed, whatever the machine's speed.
  ASSERT_EQ(mkfifo(stuck.c_str(), S_IRUSR | S_IWUSR), 0);
  writeList("a.avi,b.avi,done.csv\na.avi,stuck.avi,cut.csv\n");
  const std::string cut = dir.file("cut.csv");
  Session run({"--pairs=" + list});
  ASSERT_TRUE(run.waitForOutput("pair 2 of 2 (line 2)")) << run.out();
  ASSERT_TRUE(waitUntil([&] { return !fixtures::filesNamedFrom(cut).empty(); },
                        kStartSeconds));
  EXPECT_EQ(run.finish(0.0).status, kKilled) << "ended at once";
  const std::vector<std::string> left = fixtures::filesNamedFrom(cut);
  ASSERT_EQ(left.size(), 1U);
  EXPECT_EQ(left[0].rfind("cut.csv.partial-", 0), 0U) << left[0];
  const auto rows = fixtures::readCsv(dir.file("done.csv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames + 2));
  EXPECT_EQ(rows.back()[0], "mean");

  fs::remove(stuck);
  fs::copy_file(second, stuck);
  Session again({"--pairs=" + list, "--shard=2/2"});
  const Finished ended = again.finish();
  EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
  EXPECT_EQ(contentOf(cut), contentOf(dir.file("done.csv")));
  EXPECT_EQ(fixtures::filesNamedFrom(cut),
            (std::vector<std::string>{"cut.csv", left[0]}));
}

// The status a job scheduler sees: 0 where every pair of the task was
// written (or it had none), 255 where one failed or the command line is
// refused; a refusal prints no manual.
TEST_F(PairListRun, TheStatusSaysWhetherEveryPairWasWritten) {
  writeList("first,second,output\na.avi,b.avi,ab.csv\nb.avi,gone.avi,bg.csv\n");
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string lastLine;
  };
  for (const Case& c : std::vector<Case>{
           {{"--shard=1/2"},
            0,
            "1 pair measured, none failed (shard 1/2 of a list of 2 pairs).\n"},
           {{"--shard=2/2"},
            kExitFailureStatus,
            "1 of 1 pair failed (shard 2/2 of a list of 2 pairs).\n"},
           {{"--shard=3/3"},
            0,
            "no pairs to measure: shard 3/3 of a list of 2 pairs.\n"},
           {{"--shard=3/2"},
            kExitFailureStatus,
            "invalid shard: use --shard=K/N, the K-th of N shares from 1, such "
            "as --shard=2/8.\n"},
       }) {
    std::vector<std::string> words = c.options;
    words.insert(words.begin(), "--pairs=" + list);
    Session run(words);
    const Finished ended = run.finish();
    EXPECT_EQ(ended.status, c.status) << ended.out;
    ASSERT_GE(ended.out.size(), c.lastLine.size());
    EXPECT_EQ(ended.out.substr(ended.out.size() - c.lastLine.size()),
              c.lastLine);
    EXPECT_EQ(ended.out.find("USER MANUAL"), std::string::npos);
  }
}

}  // namespace
}  // namespace drs::e2e
