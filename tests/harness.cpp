#include "tests/harness.h"

#include "app/startup.h"
#include "player/loop.h"
#include "tests/fixtures/clips.h"

namespace drs::testing {

constexpr double kTicksPerSecond = 1000.0;  // a tick is a millisecond here
// How long one look at the frames awaited lasts: the wait goes on until
// they are there.
constexpr double kFramesWaitMs = 100.0;

bool openPlayer(PlayerState& state, Script& script, const std::string& path1,
                const std::string& path2, std::size_t budgetBytes) {
  state.videos[0].path = path1;
  state.videos[1].path = path2;
  OpenOptions options;
  options.budgetBytes = budgetBytes;
  const bool opened = openReels(state, options);
  state.screen.show = [&script](const std::string&, const cv::Mat& picture) {
    script.shown.push_back(picture.clone());
  };
  state.screen.waitEvent = [&script](int delayMs,
                                     const AwaitFrames& awaitFrames) {
    // The sign is tested first because a negative code such as -1 also has bit 30 set and would
    // pass for early.
    const bool earlyKey = !script.keys.empty() && script.keys.front() >= 0 &&
                          (script.keys.front() & kEarlyBit) != 0;
    if (awaitFrames && !earlyKey) {
      while (!awaitFrames(kFramesWaitMs)) {
      }
      // Leaves keys, waits and clock untouched, however long the frames took.
      return kFramesReady;
    }
    script.waits.push_back(delayMs);
    // The full delay passes even when a key answers: 40 moves the clock from 100 to 140.
    script.nowMs += delayMs;
    if (script.keys.empty()) return kEsc;
    const int key = script.keys.front();
    script.keys.pop_front();
    return key < 0 ? key : key & ~kEarlyBit;
  };
  state.screen.takeMouse = [&script] {
    // Needs an entry left in mice at each call.
    const MouseEvent mouse = script.mice.front();
    script.mice.pop_front();
    return mouse;
  };
  state.clock.now = [&script] { return script.nowMs; };
  state.clock.ticksPerSecond = kTicksPerSecond;
  state.console = &script.console;
  prepareState(state);
  return opened;
}

ShownPair shownPair(const cv::Mat& picture) {
  return {fixtures::shownIndex(picture, fixtures::kFirstReel),
          fixtures::shownIndex(picture, fixtures::kSecondReel)};
}

std::vector<ShownPair> shownPairs(const Script& script) {
  std::vector<ShownPair> pairs;
  for (const cv::Mat& picture : script.shown)
    pairs.push_back(shownPair(picture));
  return pairs;
}

}  // namespace drs::testing
