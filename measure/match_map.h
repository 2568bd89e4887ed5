#pragma once
// Two videos matched frame by frame: which frame of the second shows the
// picture of each frame of the first, where one of them dropped a frame
// or repeated one. Made by the alignment, read by the pairing, the strip,
// the labels, the console and the CSV.

#include <cstddef>
#include <vector>

#include "frame/frame_index.h"

namespace drs {

// What one video did that the other did not.
enum class MatchEventKind {
  Dropped,   // `frame` of the other video has no picture in this one
  Repeated,  // this video's `frame` shows the picture of the one before
};

struct MatchEvent {
  std::size_t video = 1;  // 0 for the first video, 1 for the second
  MatchEventKind kind = MatchEventKind::Dropped;
  // Dropped: the other video's frame that is missing here; Repeated: this
  // video's frame that repeats.
  FrameIndex frame = 0;
  // The first video's frame whose pair the event concerns: the one dropped,
  // or the one shown beside the repeat.
  FrameIndex pair = 0;
};

struct MatchMap {
  // For each frame of the first video from 0, the second video's frame
  // paired with it; kIndexUnknown where the second has none.
  std::vector<FrameIndex> secondOfFirst;
  // In the order of the first video's frames.
  std::vector<MatchEvent> events;
};

}  // namespace drs
