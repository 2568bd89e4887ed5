// The library's threads on Windows, where it counts every core of the
// machine whatever the process may run on.

#include <gtest/gtest.h>
#include <windows.h>

#include <opencv2/core/utility.hpp>

#include "platform/platform.h"

namespace drs {
namespace {

constexpr DWORD_PTR kTwoCores = 0x3;  // the first two

// Puts the process's own cores back, and the threads with them.
class KeptToTwoCores {
 public:
  KeptToTwoCores() {
    DWORD_PTR system = 0;
    kept_ = GetProcessAffinityMask(GetCurrentProcess(), &own_, &system) != 0 &&
            (own_ & kTwoCores) == kTwoCores &&
            SetProcessAffinityMask(GetCurrentProcess(), kTwoCores) != 0;
  }
  ~KeptToTwoCores() {
    if (kept_) SetProcessAffinityMask(GetCurrentProcess(), own_);
    fitLibraryThreads();
  }
  KeptToTwoCores(const KeptToTwoCores&) = delete;
  KeptToTwoCores& operator=(const KeptToTwoCores&) = delete;
  bool kept() const { return kept_; }

 private:
  DWORD_PTR own_ = 0;
  bool kept_ = false;
};

TEST(LibraryThreads, AsManyAsTheCoresTheProcessMayRunOn) {
  const KeptToTwoCores two;
  if (!two.kept()) GTEST_SKIP() << "the process has fewer than two cores";
  fitLibraryThreads();
  EXPECT_EQ(cv::getNumThreads(), 2);
}

}  // namespace
}  // namespace drs
