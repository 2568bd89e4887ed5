// Threads on Linux: a video's decoding, the decoder library's own threads
// with it, runs below the loop's thread, which keeps its own; and the
// decoders' threads are counted from the cores the process may run on.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/platform.h"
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

// The metrics' pass runs on idle time alone, and so do the threads it
// starts; the caller keeps its own class.
TEST(ThreadPriority, IdleTimeOnlyPassesToTheThreadsStarted) {
  int policy = -1;
  int started = -1;
  std::thread([&] {
    runOnIdleTimeOnly();
    policy = sched_getscheduler(0);
    std::thread([&] { started = sched_getscheduler(0); }).join();
  }).join();
  EXPECT_EQ(policy, SCHED_IDLE);
  EXPECT_EQ(started, SCHED_IDLE);
  EXPECT_NE(sched_getscheduler(0), SCHED_IDLE);
}

// Keeps the calling thread, and the threads it starts, to `cores` of the
// cores it may run on now, as taskset keeps a process; undone at the end.
class OnFewerCores {
 public:
  explicit OnFewerCores(int cores) {
    CPU_ZERO(&before_);
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    int kept = 0;
    for (int core = 0; core < CPU_SETSIZE && kept < cores; ++core) {
      if (!CPU_ISSET(core, &before_)) continue;
      CPU_SET(core, &fewer);
      ++kept;
    }
    available_ =
        kept == cores && sched_setaffinity(0, sizeof fewer, &fewer) == 0;
  }
  ~OnFewerCores() { sched_setaffinity(0, sizeof before_, &before_); }
  OnFewerCores(const OnFewerCores&) = delete;
  OnFewerCores& operator=(const OnFewerCores&) = delete;
  [[nodiscard]] bool available() const { return available_; }

 private:
  cpu_set_t before_;
  bool available_ = false;
};

// Each video's decoder takes a thread for every core the process may run
// on and one more; on one core a video decodes on its reel's thread
// alone, beside the pass that reads its packets' times, and starts no
// other.
TEST(ThreadCount, DecodersTakeACoreEachAndOneMoreOfTheCoresTheProcessMayRunOn) {
  fixtures::TempDir dir;
  // H.264, whose decoder starts a thread for each frame it decodes at once.
  const std::string path = dir.file("clip.mp4");
  ASSERT_TRUE(fixtures::writeClip(
      path, {{320, 240}, 30, 25.0, fixtures::kFirstReel, "avc1"}));
  for (const int cores : {1, 2, 4, 6}) {
    const OnFewerCores fewer(cores);
    if (!fewer.available()) continue;
    EXPECT_EQ(coresAllowed(), cores);
    EXPECT_EQ(decoderThreadsPerVideo(), cores == 1 ? 1 : cores + 1) << cores;
  }
  const OnFewerCores one(1);
  ASSERT_TRUE(one.available());
  const std::size_t before = threadNices().size();
  Reel reel;
  ASSERT_TRUE(reel.open(path, std::size_t{64} << 20U));
  ASSERT_TRUE(reel.take(20));
  EXPECT_LE(threadNices().size(), before + 2)
      << "the reel's thread and its pass, no decoder's or scaler's";
}

}  // namespace
}  // namespace drs
