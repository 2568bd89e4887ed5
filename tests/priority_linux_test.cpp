// Thread priorities on Linux: a video's decoding, the decoder library's
// own threads with it, runs below the loop's thread, which keeps its own.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "reel/reel.h"
#include "tests/fixtures/clips.h"
#include "tests/fixtures/tempdir.h"

namespace drs {
namespace {

constexpr int kNiceField = 19;                // of /proc/<pid>/task/<tid>/stat
constexpr int kLeastPriority = PRIO_MAX - 1;  // the highest nice value

// The nice value of each of the process's threads, by thread id.
std::map<std::string, int> threadNices() {
  std::map<std::string, int> nices;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The thread's name, in parentheses, may hold blanks: the fields are
    // counted from the last parenthesis on, which ends field 2.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int number = 3; number < kNiceField; ++number) fields >> field;
    int nice = 0;
    if (fields >> nice) nices[task.path().filename().string()] = nice;
  }
  return nices;
}

TEST(ThreadPriority, DecodingGivesWayAndTheCallerKeepsItsOwn) {
  const int own = getpriority(PRIO_PROCESS, 0);
  if (own >= kLeastPriority) GTEST_SKIP() << "the tests run at the least";
  fixtures::TempDir dir;
  // A decoder that starts threads of its own.
  const std::string path = dir.file("clip.ts");
  ASSERT_TRUE(fixtures::writeClip(
      path, {{320, 240}, 30, 25.0, fixtures::kFirstReel, "mpg2"}));
  const std::map<std::string, int> before = threadNices();
  Reel reel;
  ASSERT_TRUE(reel.open(path, std::size_t{64} << 20U));
  ASSERT_TRUE(reel.take(20));
  const std::map<std::string, int> after = threadNices();

  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own);
  int started = 0;
  for (const auto& [thread, nice] : after) {
    if (before.count(thread) != 0) continue;
    ++started;
    EXPECT_GT(nice, own) << "thread " << thread;
  }
  EXPECT_GT(started, 1) << "the reel's thread and the decoder's";
}

}  // namespace
}  // namespace drs
