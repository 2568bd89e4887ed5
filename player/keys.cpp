/*
 * Applies one key code to the Intent. applyKey looks up the command, clears the help table where
 * the key calls for it, then passes the command to a single switch, which sets plain fields itself
 * and leaves frames, offset and the richer view changes to the intent functions. Quit is told only
 * by the return value, so the caller has to act on it, as it does on the commands the switch
 * passes over.
 */
#include "player/keys.h"

#include <algorithm>
#include <cstdint>

#include "player/keycodes.h"

namespace drs {
namespace {

constexpr double kFaster = 0.5;

std::int32_t slowerDelay(std::int32_t delayMs) {
  // A delay already at or past the limit is kept, not cut down to it. Below it, doubling in 64
  // bits cannot overflow before the limit is applied.
  if (delayMs >= kSlowestFrameDelayMs) return delayMs;
  const std::int64_t doubled = static_cast<std::int64_t>(delayMs) * 2;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(doubled, kSlowestFrameDelayMs));
}

float panned(float centre, double zoom, double direction) {
  // Dividing by the zoom makes a press move the same share of what is shown: at zoom 2 the centre
  // moves half as far as at zoom 1.
  return static_cast<float>(static_cast<double>(centre) +
                            direction * kPanFraction / zoom);
}

void moveArrow(Intent& intent, const Facts& facts, double direction) {
  // While playing, an arrow seeks by time in each video; paused, it moves both by exactly one
  // frame.
  if (intent.playing) {
    seekBy(intent, facts, direction * kSeekMs);
  } else if (direction < 0) {
    stepBack(intent);
  } else {
    stepAhead(intent);
  }
}

void applyCommand(Intent& intent, const Facts& facts, KeyCommand command) {
  // Every command is named and there is no default, so a compiler that warns of unhandled
  // enumerators can point to a new one.
  switch (command) {
    case KeyCommand::TogglePause:
      intent.playing = !intent.playing;
      break;
    case KeyCommand::ShowFirst:
      intent.viewMode = First;
      break;
    case KeyCommand::ShowSecond:
      intent.viewMode = Second;
      break;
    case KeyCommand::ShowHorizontal:
      intent.viewMode = Horizontal;
      break;
    case KeyCommand::ShowVertical:
      intent.viewMode = Vertical;
      break;
    case KeyCommand::ToggleFit:
      intent.fitMode = intent.fitMode == Crop ? Scale : Crop;
      break;
    case KeyCommand::Slower:
      intent.frameDelayMs = slowerDelay(intent.frameDelayMs);
      break;
    case KeyCommand::NormalSpeed:
      intent.frameDelayMs = intent.baseDelayMs;
      break;
    case KeyCommand::Faster:
      // The cast drops fractions, so slowing down need not retrace the way: 5 goes to 2, then back
      // to 4. NormalSpeed restores the base delay exactly.
      intent.frameDelayMs =
          static_cast<std::int32_t>(intent.frameDelayMs * kFaster);
      break;
    case KeyCommand::ZoomIn:
      // Zooming by key leaves the centre alone, unlike zoomAbout, which keeps a given point in
      // place.
      intent.zoom = std::min(kMaxZoom, intent.zoom * kZoomStep);
      break;
    case KeyCommand::ZoomOut:
      intent.zoom = std::max(kMinZoom, intent.zoom / kZoomStep);
      break;
    case KeyCommand::PanLeft:
      intent.centerX = panned(intent.centerX, intent.zoom, -1);
      break;
    case KeyCommand::PanRight:
      intent.centerX = panned(intent.centerX, intent.zoom, 1);
      break;
    case KeyCommand::PanUp:
      intent.centerY = panned(intent.centerY, intent.zoom, -1);
      break;
    case KeyCommand::PanDown:
      intent.centerY = panned(intent.centerY, intent.zoom, 1);
      break;
    case KeyCommand::Left:
      moveArrow(intent, facts, -1);
      break;
    case KeyCommand::Right:
      moveArrow(intent, facts, 1);
      break;
    case KeyCommand::ShowDifference:
      showDifference(intent);
      break;
    case KeyCommand::ShowSplit:
      showSplit(intent);
      break;
    case KeyCommand::Flicker:
      flick(intent);
      break;
    case KeyCommand::ToggleLabels:
      intent.labels = !intent.labels;
      break;
    case KeyCommand::Help:
      intent.help = !intent.help;
      break;
    case KeyCommand::ToggleStrip:
      intent.strip = !intent.strip;
      break;
    case KeyCommand::OffsetBack:
      moveSecond(intent, -1);
      break;
    case KeyCommand::OffsetAhead:
      moveSecond(intent, 1);
      break;
    case KeyCommand::OffsetReset:
      clearOffset(intent);
      break;
    case KeyCommand::FirstPair:
      showFirstPair(intent);
      break;
    case KeyCommand::LastPair:
      showLastPair(intent, facts);
      break;
    // Need the picture on screen (and the pointer): the loop carries them
    // out.
    case KeyCommand::OneToOne:
    case KeyCommand::SaveFrames:
    case KeyCommand::WorstPair:
    case KeyCommand::WorseBefore:
    case KeyCommand::WorseAfter:
    case KeyCommand::Quit:
    case KeyCommand::None:
      break;
  }
}

}  // namespace

bool applyKey(Intent& intent, const Facts& facts, int key) {
  const KeyCommand command = commandForKey(key);
  // Any key the table lists takes it away, and does what it does.
  if (command != KeyCommand::Help && command != KeyCommand::None)
    intent.help = false;
  // Runs after the clearing above, which leaves Help out: toggling a flag just cleared would
  // always turn the table on, and the key could never close it.
  applyCommand(intent, facts, command);
  return command == KeyCommand::Quit;
}

}  // namespace drs
