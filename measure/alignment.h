#pragma once
// Where two videos line up, from their pictures' signatures alone: the
// offset between them, found from how their pictures change from frame
// to frame, which does not depend on their sizes, depths, ranges or
// qualities.

#include <optional>

#include "frame/frame_index.h"
#include "measure/signature.h"

namespace drs {

// Offsets from `centre - most` to `centre + most` frames are tried.
struct OffsetSearch {
  FrameIndex centre = 0;
  FrameIndex most = 0;
};

enum class AlignFailure {
  None,
  TooLittleMotion,  // a still or black stretch: any offset would fit
  NoClearMatch,     // no offset fits clearly better than the others
  TooShort,         // too few frames to compare at any offset
};

struct OffsetFound {
  // The second video's frame k + frames shows the first's frame k.
  FrameIndex frames = 0;
  // How alike the two videos' changes are at that offset: their
  // normalised correlation, 1 for the same changes.
  double confidence = 0.0;
  // How far it stands above the best offset beyond its neighbours.
  double margin = 0.0;
};

struct OffsetOutcome {
  std::optional<OffsetFound> found;
  AlignFailure failure = AlignFailure::None;
};

// The offset at which the first's run of signatures best matches the
// second's, or why none is found.
OffsetOutcome findOffset(const SignatureRun& first, const SignatureRun& second,
                         const OffsetSearch& search);

}  // namespace drs
