#include "player/facts.h"

#include <functional>
#include <iostream>

namespace drs {
namespace {

// The console's word while a seek, a start or a pairing by time waits for
// the pass over the file's packets to reach the times it needs: a line of
// its own, above the status line that goes on below it.
void noteWaitingForTimes(std::ostream* console) {
  std::ostream& out = console != nullptr ? *console : std::cout;
  out << '\n' << kWaitingForTimesNote << '\n' << std::flush;
}

}  // namespace

Facts factsOf(const PlayerState& state) {
  Facts facts;
  for (std::size_t video = 0; video < kVideos; ++video) {
    const Reel& reel = state.videos[video].reel;
    VideoFacts& known = facts[video];
    known.framesPerSecond = reel.framesPerSecond();
    known.frameCount = reel.frameCount();
    const FrameIndex length = reel.counters().length;
    known.length = !reel.isOpened() ? 0 : length < 0 ? kLengthUnknown : length;
    const std::function<void()> note = [out = state.console] {
      noteWaitingForTimes(out);
    };
    // The label tells how far the pass has come while the keys wait.
    const ProgressReport& going = state.waitProgress;
    known.frameByTime = [&reel, note, &going](FrameIndex from,
                                              double offsetMs) {
      return reel.frameByTime(from, offsetMs, note, going);
    };
    known.msFromFirst = [&reel, note, &going](FrameIndex index) {
      return reel.msFromFirst(index, note, going);
    };
    known.shownAt = [&reel, note, &going](double ms) {
      return reel.shownAt(ms, note, going);
    };
  }
  return facts;
}

}  // namespace drs
