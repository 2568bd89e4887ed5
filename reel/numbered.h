#pragma once
// The one numbering of a video's frames that the reel, the metrics' pass
// and the batch all read by: frame n is the frame with the n-th time of
// the stream (see FrameTimes), and every n has a frame. Where a frame's
// packet fails to decode or was lost, a stand-in takes its place: the
// last good picture before it, flagged damaged, at the index and time of
// its own. So the frames after damage keep their numbers for every reader
// alike, and a pair stays a pair.

#include <memory>

#include "reel/reader.h"

namespace drs {

// `reader`, read through that numbering where it places its frames by
// their times; a stream that does not time its frames reads as it is.
std::unique_ptr<Reader> numberedByTimes(std::unique_ptr<Reader> reader);

}  // namespace drs
