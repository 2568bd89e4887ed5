/*
 * Finds which frame of the second video goes with a frame of the first, and numbers the pairs.
 * secondOfFirst takes a base frame by number, by time or from the match, then adds the offset and
 * stops at frame 0. Pairing by time turns the first's frame into milliseconds and those into a
 * frame of the second, and each step asks the video's own times before its rate. No state is kept
 * between calls.
 */
#include "measure/pairing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drs {
namespace {

constexpr double kMsPerSecond = 1000.0;
// A frame due at that very time, but for rounding, has come.
constexpr double kRoundingFrames = 1e-6;

std::optional<double> msAfterFirst(const VideoTimes& video, FrameIndex frame) {
  if (video.msFromFirst) {
    if (const std::optional<double> timed = video.msFromFirst(frame))
      return timed;
  }
  const double fps = video.framesPerSecond;
  // Written as a negated comparison so that a NaN rate is turned away too, along with zero and
  // negative ones.
  if (!(fps > 0.0) || !std::isfinite(fps)) return std::nullopt;
  return static_cast<double>(frame) * kMsPerSecond / fps;
}

std::optional<FrameIndex> frameAt(const VideoTimes& video, double ms) {
  if (video.shownAt) {
    if (const std::optional<FrameIndex> timed = video.shownAt(ms)) return timed;
  }
  const double fps = video.framesPerSecond;
  if (!(fps > 0.0) || !std::isfinite(fps)) return std::nullopt;
  // The floor gives the frame still on screen: at 50 fps, 200 ms is frame 10, and 239 ms gives
  // 11.95, so frame 11.
  const double frame = std::floor(ms / kMsPerSecond * fps + kRoundingFrames);
  if (!(frame >= 0.0) ||
      frame >= static_cast<double>(std::numeric_limits<FrameIndex>::max()))
    return std::nullopt;
  return static_cast<FrameIndex>(frame);
}

// The second's frame shown at the first's frame's time; the first's own
// number where neither video tells its times or rate.
FrameIndex shownAtTheFirstsTime(const PairTimes& times, FrameIndex first) {
  const std::optional<double> ms = msAfterFirst(times[0], first);
  std::optional<FrameIndex> at;
  if (ms) at = frameAt(times[1], *ms);
  return at.value_or(first);
}

std::string eventNote(const MatchEvent& event) {
  const bool second = event.video != 0;
  const std::string who = second ? "second" : "first";
  const std::string other = second ? "first" : "second";
  if (event.kind == MatchEventKind::Dropped) {
    return who + " dropped frame " + std::to_string(event.frame) + " of the " +
           other;
  }
  return who + " repeats frame " + std::to_string(event.frame);
}

}  // namespace

bool samePairing(const Pairing& one, const Pairing& other) {
  // Matches compare by pointer: two maps with equal contents, made apart, count as different
  // pairings.
  return one.by == other.by && one.offset == other.offset &&
         (one.by != PairBy::Matched || one.matches == other.matches);
}

FrameIndex firstOfPair(const Pairing& pairing, FrameIndex pair) {
  // With offset -3, pair 0 is the first's frame 3, which by number meets the second's frame 0.
  return pair + std::max<FrameIndex>(0, -pairing.offset);
}

FrameIndex pairOfFirst(const Pairing& pairing, FrameIndex first) {
  return first - std::max<FrameIndex>(0, -pairing.offset);
}

FrameIndex secondOfFirst(const Pairing& pairing, const PairTimes& times,
                         FrameIndex first) {
  FrameIndex paired = first;
  if (pairing.by == PairBy::Time && first >= 0)
    paired = shownAtTheFirstsTime(times, first);
  if (pairing.by == PairBy::Matched) {
    const std::vector<FrameIndex>* matched =
        pairing.matches ? &pairing.matches->secondOfFirst : nullptr;
    if (matched == nullptr || first < 0 ||
        first >= static_cast<FrameIndex>(matched->size()))
      return kIndexUnknown;
    paired = (*matched)[static_cast<std::size_t>(first)];
    // Returned before the offset is added, which would turn the marker into some other number.
    if (paired == kIndexUnknown) return kIndexUnknown;
  }
  return std::max<FrameIndex>(0, paired + pairing.offset);
}

std::string pairNote(const Pairing& pairing, FrameIndex first) {
  if (pairing.by != PairBy::Matched || !pairing.matches) return {};
  // The events come in the order of the first's frames: a row's are
  // found without a look at every other.
  const std::vector<MatchEvent>& events = pairing.matches->events;
  const auto from = std::partition_point(
      events.begin(), events.end(),
      [first](const MatchEvent& event) { return event.pair < first; });
  std::string note;
  // One frame can carry several events; their notes are joined with "; ".
  for (auto event = from; event != events.end() && event->pair == first;
       ++event) {
    if (!note.empty()) note += "; ";
    note += eventNote(*event);
  }
  return note;
}

}  // namespace drs
