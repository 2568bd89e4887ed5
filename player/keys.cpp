/*
 * Carries out keys by changing the intent record alone. applyKey looks the code up in the table of
 * keys and calls the step its row names, handing it the command, by which a step shared by several
 * keys tells them apart. The loop then pairs the videos again and redraws, or waits for the frames
 * now wanted.
 */
#include "player/keys.h"

#include <algorithm>
#include <cstdint>

namespace drs {
namespace {

// Factor on the delay between frames, not on the speed: half the delay plays twice as fast.
constexpr double kFaster = 0.5;

// From 40 ms, ten presses reach 40960; the next would give 81920 and is held at 60000. A delay
// already at or over the limit comes back as it is, never shortened.
std::int32_t slowerDelay(std::int32_t delayMs) {
  if (delayMs >= kSlowestFrameDelayMs) return delayMs;
  const std::int64_t doubled = static_cast<std::int64_t>(delayMs) * 2;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(doubled, kSlowestFrameDelayMs));
}

// Divided by the zoom so that a press moves the same share of what is visible: 0.05 of the picture
// at zoom 1, 0.025 at zoom 2.
float panned(float centre, double zoom, double direction) {
  return static_cast<float>(static_cast<double>(centre) +
                            direction * kPanFraction / zoom);
}

// Playing, an arrow seeks 3 seconds; paused, it steps one frame, and only the sign of the
// direction counts.
void moveArrow(Intent& intent, const Facts& facts, double direction) {
  if (intent.playing) {
    seekBy(intent, facts, direction * kSeekMs);
  } else if (direction < 0) {
    stepBack(intent);
  } else {
    stepAhead(intent);
  }
}

}  // namespace

// A code without a row changes nothing, so the key table stays up. Help is spared the clearing
// because its own step toggles the flag: cleared first, h could never close the table.
bool applyKey(Intent& intent, const Facts& facts, int key) {
  const KeyRow* row = keyRowFor(key);
  if (row == nullptr) return false;
  // Any key the table lists takes it away, and does what it does.
  if (row->command != KeyCommand::Help) intent.help = false;
  // Null for keys whose work needs more than the intent; the loop runs their other step after this
  // returns.
  if (row->onIntent != nullptr) row->onIntent(intent, facts, row->command);
  return row->command == KeyCommand::Quit;
}

void pauseOrResume(Intent& intent, const Facts& /*facts*/,
                   KeyCommand /*command*/) {
  intent.playing = !intent.playing;
}

void changeView(Intent& intent, const Facts& /*facts*/, KeyCommand command) {
  switch (command) {
    case KeyCommand::ShowFirst:
      intent.viewMode = First;
      return;
    case KeyCommand::ShowSecond:
      intent.viewMode = Second;
      return;
    case KeyCommand::ShowHorizontal:
      intent.viewMode = Horizontal;
      return;
    case KeyCommand::ShowVertical:
      intent.viewMode = Vertical;
      return;
    case KeyCommand::ShowDifference:
      showDifference(intent);
      return;
    case KeyCommand::ShowSplit:
      showSplit(intent);
      return;
    case KeyCommand::Flicker:
      flick(intent);
      return;
    case KeyCommand::ToggleFit:
      // A fit mode other than Crop turns to Crop.
      intent.fitMode = intent.fitMode == Crop ? Scale : Crop;
      return;
    default:
      return;
  }
}

void toggleOverlay(Intent& intent, const Facts& /*facts*/, KeyCommand command) {
  if (command == KeyCommand::ToggleLabels) intent.labels = !intent.labels;
  if (command == KeyCommand::ToggleStrip) intent.strip = !intent.strip;
  if (command == KeyCommand::Help) intent.help = !intent.help;
}

void zoomOrPan(Intent& intent, const Facts& /*facts*/, KeyCommand command) {
  switch (command) {
    case KeyCommand::ZoomIn:
      // From 1, 24 presses give about 9.85 and the 25th is held at 10; one press out then gives
      // about 9.09, not 9.85. The centre stays where it is.
      intent.zoom = std::min(kMaxZoom, intent.zoom * kZoomStep);
      return;
    case KeyCommand::ZoomOut:
      intent.zoom = std::max(kMinZoom, intent.zoom / kZoomStep);
      return;
    case KeyCommand::PanLeft:
      intent.centerX = panned(intent.centerX, intent.zoom, -1);
      return;
    case KeyCommand::PanRight:
      intent.centerX = panned(intent.centerX, intent.zoom, 1);
      return;
    case KeyCommand::PanUp:
      intent.centerY = panned(intent.centerY, intent.zoom, -1);
      return;
    case KeyCommand::PanDown:
      intent.centerY = panned(intent.centerY, intent.zoom, 1);
      return;
    default:
      return;
  }
}

void changeSpeed(Intent& intent, const Facts& /*facts*/, KeyCommand command) {
  if (command == KeyCommand::Slower)
    intent.frameDelayMs = slowerDelay(intent.frameDelayMs);
  if (command == KeyCommand::NormalSpeed)
    intent.frameDelayMs = intent.baseDelayMs;
  // The cast drops the fraction, so z need not undo c: 25 becomes 12, then 24. x brings back the
  // base delay exactly.
  if (command == KeyCommand::Faster)
    intent.frameDelayMs =
        static_cast<std::int32_t>(intent.frameDelayMs * kFaster);
}

// Home and End act alike whether playing or paused; only the arrows depend on it.
void stepOrSeek(Intent& intent, const Facts& facts, KeyCommand command) {
  if (command == KeyCommand::Left) moveArrow(intent, facts, -1);
  if (command == KeyCommand::Right) moveArrow(intent, facts, 1);
  if (command == KeyCommand::FirstPair) showFirstPair(intent);
  if (command == KeyCommand::LastPair) showLastPair(intent, facts);
}

void moveOffset(Intent& intent, const Facts& /*facts*/, KeyCommand command) {
  if (command == KeyCommand::OffsetBack) moveSecond(intent, -1);
  if (command == KeyCommand::OffsetAhead) moveSecond(intent, 1);
  if (command == KeyCommand::OffsetReset) clearOffset(intent);
}

void toggleToneMapping(Intent& intent, const Facts& /*facts*/,
                       KeyCommand /*command*/) {
  intent.throughLight = !intent.throughLight;
}

}  // namespace drs
