#pragma once
// Both videos' signatures read at once, each on a thread of its own,
// looked at as they come: the reading ends early where what is read
// already tells enough.

#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "measure/signature.h"

namespace drs {

using Runs = std::array<std::optional<SignatureRun>, 2>;

// Told of both runs, each from its start to where it is read, at every
// `step` frames of both: true ends the reading.
using EnoughRead =
    std::function<bool(const SignatureRun& first, const SignatureRun& second)>;

struct TwoReadings {
  std::array<SignatureRead, 2> reads;
  EnoughRead enough;  // none: every frame asked for is read
  FrameIndex step = 1;
  // Looked at as the runs grow: true ends the reading.
  const std::atomic<bool>* cancelled = nullptr;
};

// Each video's run, as far as it was read; nothing for a video that does
// not open or gives a picture without a signature.
Runs readBoth(const TwoReadings& readings);

}  // namespace drs
