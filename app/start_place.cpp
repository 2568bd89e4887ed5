#include "app/start_place.h"

#include <exception>
#include <ostream>

#include "platform/clock.h"
#include "player/loop.h"
#include "present/number.h"

namespace drs {
namespace {

// How long each look at the first video's start frame waits: the look is
// made again until the frame, or the word that there is none, has come.
constexpr double kLookMs = 100.0;

// The first index with no frame, once the frame before it is found too:
// a read that fails past the end tells only that no frame lies there or
// beyond, until the pass over the packets, or the frame before, tells the
// exact length.
FrameIndex exactLength(Reel& reel) {
  FrameIndex length = reel.counters().length;
  try {
    while (length > 0 && !reel.take(length - 1))
      length = reel.counters().length;
  } catch (const std::exception&) {
    // What failed is told by the loop, as for any other pair.
    return 0;
  }
  return length;
}

}  // namespace

std::string startPastTheEnd(FrameIndex length,
                            std::optional<double> lastFrameMs) {
  std::string message = "invalid start: the first video has " +
                        std::to_string(length) + " frames (0 to " +
                        std::to_string(length - 1) + ")";
  if (lastFrameMs)
    message += ", the last at " +
               formatNumber("%.3f", *lastFrameMs / kMsPerSecond) + "s";
  return message + ".\n";
}

bool placeStart(PlayerState& state, const StartPlace& place,
                std::ostream& out) {
  FrameIndex frame = place.frame;
  if (place.seconds)
    frame = seekTarget(factsOf(state)[0], 0, *place.seconds * kMsPerSecond);
  startPausedAt(state.intent, frame);
  Reel& first = state.videos[0].reel;
  const FrameIndex wanted = state.intent.want[0];
  while (!first.waitFor(wanted, kLookMs)) {
  }
  if (first.peek(wanted) || wanted < first.counters().length) return true;
  const FrameIndex length = exactLength(first);
  // A video that failed to decode at all is told of by the loop.
  if (length <= 0) return true;
  std::optional<double> lastMs;
  if (place.seconds) lastMs = first.msFromFirst(length - 1);
  out << startPastTheEnd(length, lastMs) << std::flush;
  return false;
}

}  // namespace drs
