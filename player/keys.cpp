#include "player/keys.h"

#include <algorithm>
#include <cstdint>

#include "player/keycodes.h"
#include "player/loop.h"

namespace drs {
namespace {

constexpr double kFaster = 0.5;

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
  state.position1 = state.reel1.indexAtTime(state.timeMs1 + offsetMs) - 1;
  state.position2 = state.reel2.indexAtTime(state.timeMs2 + offsetMs) - 1;
}

void stepAhead(PlayerState& state) {
  showPair(state, state.position1 + 1, state.position2 + 1);
}

void stepBack(PlayerState& state) {
  showPair(state, std::max<FrameIndex>(0, state.position1 - 1),
           std::max<FrameIndex>(0, state.position2 - 1));
}

bool applyKey(PlayerState& state, int key) {
  const KeyCommand command = commandForKey(key);
  applyCommand(state, command);
  return command == KeyCommand::Quit;
}

}  // namespace drs
