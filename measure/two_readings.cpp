/*
 * Reads the two videos on separate threads, each appending its signatures to a run shared under
 * one mutex. Where the caller gives an early-end test, the calling thread wakes as the runs grow
 * and puts copies of them to that test; a true answer raises a flag handed to both readers. The
 * runs returned are the readers' own results, not those copies.
 */
#include "measure/two_readings.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace drs {
namespace {

// What both readers add to, and the asking thread looks at.
struct Shared {
  std::mutex mutex;
  std::condition_variable grew;
  std::array<SignatureRun, 2> runs;
  std::array<bool, 2> done{};
  std::atomic<bool> ended{false};
};

FrameIndex readSoFar(const SignatureRun& run) {
  return static_cast<FrameIndex>(run.frames.size());
}

// Waits until both runs hold `frames` frames, or a reading is done;
// false once both are done. Copies both runs as they are.
bool awaitBoth(Shared& shared, FrameIndex frames,
               std::array<SignatureRun, 2>& copies) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  shared.grew.wait(lock, [&] {
    for (std::size_t video = 0; video < 2; ++video) {
      if (!shared.done[video] && readSoFar(shared.runs[video]) < frames)
        return false;
    }
    return true;
  });
  // Nothing is left to end once both are done: with a step of 10 and two runs of 25, at most 10
  // and 20 are tested.
  if (shared.done[0] && shared.done[1]) return false;
  // Copied under the lock, so that the test can take its time without holding up the readers.
  copies = shared.runs;
  return true;
}

void watch(const TwoReadings& readings, Shared& shared) {
  std::array<SignatureRun, 2> copies;
  for (FrameIndex frames = readings.step; awaitBoth(shared, frames, copies);
       frames += readings.step) {
    const bool cancelled =
        readings.cancelled != nullptr && readings.cancelled->load();
    if (cancelled || readings.enough(copies[0], copies[1])) {
      shared.ended = true;
      return;
    }
  }
}

}  // namespace

Runs readBoth(const TwoReadings& readings) {
  Shared shared;
  std::array<SignatureRead, 2> reads = readings.reads;
  for (std::size_t video = 0; video < 2; ++video) {
    shared.runs[video].first = std::max<FrameIndex>(0, reads[video].from);
    const auto told = readings.reads[video].frameRead;
    reads[video].frameRead = [&shared, video, told](const Signature& cells) {
      if (told) told(cells);
      const std::lock_guard<std::mutex> lock(shared.mutex);
      shared.runs[video].frames.push_back(cells);
      shared.grew.notify_all();
    };
    // With a test, watch polls the caller's cancelled itself at each step and passes it on through
    // ended.
    reads[video].ended = readings.enough ? &shared.ended : readings.cancelled;
  }
  Runs runs;
  auto readOne = [&](std::size_t video) {
    runs[video] = readSignatures(reads[video]);
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.done[video] = true;
    shared.grew.notify_all();
  };
  std::thread second(readOne, 1);
  if (readings.enough) {
    std::thread first(readOne, 0);
    watch(readings, shared);
    first.join();
  } else {
    readOne(0);
  }
  second.join();
  return runs;
}

}  // namespace drs
