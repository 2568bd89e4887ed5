#pragma once
// Waits for what a test checks, looking again and again, up to a deadline
// past which the test fails where it would otherwise hang.

#include <chrono>
#include <thread>

namespace drs::testing {

// Far beyond what any wait of these tests takes, even under sanitizers.
constexpr std::chrono::seconds kLongestWait(60);
// Short beside any wait of a test, long beside one look.
constexpr std::chrono::milliseconds kLookEvery(2);

// Whether `done` came true before the deadline.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds longest = kLongestWait,
               std::chrono::milliseconds lookEvery = kLookEvery) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(lookEvery);
  }
  return true;
}

}  // namespace drs::testing
