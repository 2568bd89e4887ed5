/*
 * Turns one mouse event into changes of the intent and an answer telling what to draw again.
 * Positions are read against the composition last prepared, so that they match the picture on
 * screen. In the switch, a case that breaks goes on to pan an active drag and asks for the whole
 * picture, while one that returns settles its own answer.
 */
#include "player/mouse.h"

#include "player/measures.h"
#include "player/status.h"
#include "player/strip_view.h"
#include "present/layout.h"
#include "present/split.h"

namespace drs {
namespace {

std::optional<cv::Point2f> onVideos(const PlayerState& state, cv::Point2f at) {
  return videoPointAt(state.picture.how, at);
}

// In the split view the divider follows the pointer across the picture,
// and stays where the pointer left it; true where it moved.
bool followPointer(PlayerState& state, cv::Point2f at) {
  const Composition& how = state.picture.how;
  if (how.viewMode != Split || at.x < 0 || at.y < 0 ||
      at.x >= static_cast<float>(how.shown.width) ||
      at.y >= static_cast<float>(how.shown.height))
    return false;
  Intent& intent = state.intent;
  const float share = shareAt(how.shown, at, intent.splitAcross);
  if (share == intent.splitAt) return false;
  intent.splitAt = share;
  return true;
}

}  // namespace

MouseRedraw applyMouseToState(PlayerState& state, const MouseEvent& mouse) {
  // Read before the pointer is replaced: a move that leaves the strip must still report it, or its
  // readout would stay behind.
  const bool wasOverStrip = columnUnderPointer(state).has_value();
  state.picture.pointer = mouse.at;
  const cv::Size common(state.picture.commonWidth, state.picture.commonHeight);
  const Composition& how = state.picture.how;
  const std::optional<cv::Point2f> point = onVideos(state, mouse.at);
  switch (mouse.kind) {
    case MouseEvent::Kind::Wheel:
      if (!point) return {};
      zoomAbout(state.intent, common, *point, mouse.steps);
      break;
    case MouseEvent::Kind::Press:
      if (clickStrip(state, mouse.at)) {
        // A step to another pair, as a key's: the console tells where.
        printStatus(state);
        break;
      }
      if (!point) return {};
      // How many pixels of the view one window pixel covers: a view 1920 wide in a slot 960 wide
      // gives 2.0.
      beginDrag(state.intent, mouse.at,
                static_cast<double>(how.viewRect.width) / how.slot.width);
      return {};
    case MouseEvent::Kind::Move:
    case MouseEvent::Kind::Hover:
      // The divider is tried first, so in the split view it follows the pointer during a drag too.
      if (followPointer(state, mouse.at) || state.intent.drag.active) break;
      return {MouseRedraw::Kind::Labels,
              wasOverStrip || columnUnderPointer(state).has_value()};
    case MouseEvent::Kind::Release:
      endDrag(state.intent);
      return {};
  }
  if (state.intent.drag.active) dragTo(state.intent, common, mouse.at);
  return {MouseRedraw::Kind::Picture, false};
}

}  // namespace drs
