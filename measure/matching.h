#pragma once
// Two videos matched frame by frame around an offset found: where one of
// them dropped a frame or repeated one, the pairs after it still show the
// same pictures.

#include "frame/frame_index.h"
#include "measure/match_map.h"
#include "measure/signature.h"

namespace drs {

// The map of both runs, each read from its video's first frame, with the
// second `offset` frames ahead where nothing was dropped or repeated.
MatchMap matchFrames(const SignatureRun& first, const SignatureRun& second,
                     FrameIndex offset);

}  // namespace drs
