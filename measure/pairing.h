#pragma once
// How the frames of two videos pair: the kinds a viewer can ask for.

namespace drs {

enum class PairBy {
  Number,   // frame n of the first with frame n of the second
  Time,     // with each frame of the first, the second's at its time
  Matched,  // frame by frame, around the drops and repeats found
};

}  // namespace drs
