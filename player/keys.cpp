#include "player/keys.h"

#include <algorithm>
#include <cstdint>
#include <opencv2/videoio.hpp>

#include "player/keycodes.h"
#include "player/loop.h"
#include "player/readahead.h"

namespace drs {
namespace {

constexpr double kFaster = 0.5;
// The position is one past the shown frame.
constexpr double kFramesBackPerStep = 2.0;

std::int32_t slowerDelay(std::int32_t delayMs) {
  if (delayMs >= kSlowestFrameDelayMs) return delayMs;
  const std::int64_t doubled = static_cast<std::int64_t>(delayMs) * 2;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(doubled, kSlowestFrameDelayMs));
}

float panned(float centre, double zoom, double direction) {
  return static_cast<float>(static_cast<double>(centre) +
                            direction * kPanFraction / zoom);
}

void moveArrow(PlayerState& state, double direction) {
  if (state.playing) {
    seekBy(state, direction * kSeekMs);
  } else if (direction < 0) {
    stepBack(state);
  } else {
    stepAhead(state);
  }
}

void applyCommand(PlayerState& state, KeyCommand command) {
  switch (command) {
    case KeyCommand::TogglePause:
      state.playing = !state.playing;
      break;
    case KeyCommand::ShowFirst:
      state.viewMode = First;
      break;
    case KeyCommand::ShowSecond:
      state.viewMode = Second;
      break;
    case KeyCommand::ShowHorizontal:
      state.viewMode = Horizontal;
      break;
    case KeyCommand::ShowVertical:
      state.viewMode = Vertical;
      break;
    case KeyCommand::ToggleFit:
      state.fitMode = state.fitMode == Crop ? Scale : Crop;
      break;
    case KeyCommand::Slower:
      state.frameDelayMs = slowerDelay(state.frameDelayMs);
      break;
    case KeyCommand::NormalSpeed:
      state.frameDelayMs = state.baseDelayMs;
      break;
    case KeyCommand::Faster:
      state.frameDelayMs =
          static_cast<std::int32_t>(state.frameDelayMs * kFaster);
      break;
    case KeyCommand::ZoomIn:
      state.zoom = std::min(kMaxZoom, state.zoom * kZoomStep);
      break;
    case KeyCommand::ZoomOut:
      state.zoom = std::max(kMinZoom, state.zoom / kZoomStep);
      break;
    case KeyCommand::PanLeft:
      state.centerX = panned(state.centerX, state.zoom, -1);
      break;
    case KeyCommand::PanRight:
      state.centerX = panned(state.centerX, state.zoom, 1);
      break;
    case KeyCommand::PanUp:
      state.centerY = panned(state.centerY, state.zoom, -1);
      break;
    case KeyCommand::PanDown:
      state.centerY = panned(state.centerY, state.zoom, 1);
      break;
    case KeyCommand::Left:
      moveArrow(state, -1);
      break;
    case KeyCommand::Right:
      moveArrow(state, 1);
      break;
    case KeyCommand::Quit:
    case KeyCommand::None:
      break;
  }
}

}  // namespace

void seekBy(PlayerState& state, double offsetMs) {
  const SourcePositions at = sourcePositions(state);
  dropReadAhead(state);
  state.source1.set(cv::CAP_PROP_POS_MSEC, at.ms1 + offsetMs);
  state.source2.set(cv::CAP_PROP_POS_MSEC, at.ms2 + offsetMs);
}

void stepAhead(PlayerState& state) {
  if (readNextPair(state)) {
    takeReadPair(state);
    return;
  }
  undoLoneSecondRead(state);
}

void stepBack(PlayerState& state) {
  const SourcePositions at = sourcePositions(state);
  dropReadAhead(state);
  const double position1 = at.frame1;
  const double position2 = at.frame2;
  state.source1.set(cv::CAP_PROP_POS_FRAMES,
                    std::max(0.0, position1 - kFramesBackPerStep));
  state.source2.set(cv::CAP_PROP_POS_FRAMES,
                    std::max(0.0, position2 - kFramesBackPerStep));
  const bool read1 = state.source1.read(state.readBuffer1);
  const bool read2 = state.source2.read(state.readBuffer2);
  if (read1 && read2) {
    takeReadPair(state);
    return;
  }
  state.source1.set(cv::CAP_PROP_POS_FRAMES, position1);
  state.source2.set(cv::CAP_PROP_POS_FRAMES, position2);
}

bool applyKey(PlayerState& state, int key) {
  const KeyCommand command = commandForKey(key);
  applyCommand(state, command);
  return command == KeyCommand::Quit;
}

}  // namespace drs
