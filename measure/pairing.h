#pragma once
// How the frames of two videos pair, and the one answer to which frame of
// each makes a pair: the window, the strip, the keys to the worst pairs,
// the background pass and the batch's rows all ask here, so that they
// pair the same frames.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frame/frame_index.h"
#include "measure/match_map.h"

namespace drs {

enum class PairBy {
  Number,   // frame n of the first with frame n of the second
  Time,     // with each frame of the first, the second's at its time
  Matched,  // frame by frame, around the drops and repeats found
};

// What pairing by time needs of one video: its frames' times after its
// first frame's and the frame on screen at such a time, by the file's own
// times (reel/frame_times.h), and its rate for where they tell nothing.
struct VideoTimes {
  double framesPerSecond = 0.0;
  std::function<std::optional<double>(FrameIndex index)> msFromFirst;
  std::function<std::optional<FrameIndex>(double ms)> shownAt;
};
using PairTimes = std::array<VideoTimes, 2>;

struct Pairing {
  PairBy by = PairBy::Number;
  // How many frames the second video stands ahead of the first (behind,
  // where negative), on top of what the kind pairs.
  FrameIndex offset = 0;
  // Pairing matched: the match found by the alignment, shared as it is
  // never changed once made.
  std::shared_ptr<const MatchMap> matches;
};

// Whether the two pair every frame alike.
bool samePairing(const Pairing& one, const Pairing& other);

// The first video's frame of pair `pair` (from 0): the pairs start where
// the first video stands `offset` frames in, where the offset is negative.
FrameIndex firstOfPair(const Pairing& pairing, FrameIndex pair);
// The pair that the first video's frame `first` makes.
FrameIndex pairOfFirst(const Pairing& pairing, FrameIndex first);

// The second video's frame paired with the first's frame `first`: the
// offset's frames on from it by number; by time, from the second's frame
// on screen at the first's time (both counted from each video's first
// frame, by their own times where known, else by their rates); matched,
// from the second's frame matched with it. Never before the second's
// first frame. kIndexUnknown where the match gives it none (the second
// dropped it).
FrameIndex secondOfFirst(const Pairing& pairing, const PairTimes& times,
                         FrameIndex first);

// What the match tells of the pair of the first's frame `first`, as the
// rows of metrics note it ("second dropped frame 33 of the first",
// "second repeats frame 72"); empty where nothing, or not matched.
std::string pairNote(const Pairing& pairing, FrameIndex first);

}  // namespace drs
