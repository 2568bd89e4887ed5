/*
 * Carries out the keys that depend on what is on screen: one gives the intent a point and a zoom,
 * the other saves the pair and reports it.
 */
#include "player/shown_keys.h"

#include <iostream>
#include <optional>

#include "player/snapshot.h"
#include "present/layout.h"
#include "present/zoom.h"

namespace drs {

void zoomOneToOne(PlayerState& state, KeyCommand /*command*/) {
  const PictureState& picture = state.picture;
  std::optional<cv::Point2f> at;
  if (picture.pointer) at = videoPointAt(picture.how, *picture.pointer);
  const cv::Rect& rect = picture.viewRect;
  // The middle is in common-size pixels, as the pointer's place is: x 10 and width 5 give 12.5.
  const cv::Point2f middle(
      static_cast<float>(rect.x) + static_cast<float>(rect.width) / 2.0F,
      static_cast<float>(rect.y) + static_cast<float>(rect.height) / 2.0F);
  toggleOneToOne(state.intent, {picture.commonWidth, picture.commonHeight},
                 at.value_or(middle),
                 oneToOneZoom(picture.how, state.videos[0].frame.size()));
}

void saveShown(PlayerState& state, KeyCommand /*command*/) {
  const SavedFiles saved = saveFrames(state, state.saveFolder);
  std::ostream& out = state.console != nullptr ? *state.console : std::cout;
  // A failed save is reported here too, as the report carries its reason.
  out << '\n' << savedReport(saved, state.saveFolder) << std::flush;
}

}  // namespace drs
