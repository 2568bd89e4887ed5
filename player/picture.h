#pragma once
// The presentation's steps as the loop takes them: the shown rectangle
// found, the picture composed from the pair on screen.

#include "player/state.h"

namespace drs {

// A new pair is on screen: it is shown in the fit chosen now, until the
// next.
void takeNewPair(PlayerState& state);
// Sets the common size of the pair on screen, and viewRect from the zoom
// and the centre, which it may hold inside.
void placeViewRect(PlayerState& state);
// Composes the display for the view, at the size the screen shows it.
void composeView(PlayerState& state);
// Sizes the window for the view's whole picture, where its size is new.
void fitWindowToView(PlayerState& state);

// The picture of the pair on screen: the rectangle found and the display
// composed, or taken from the composer where it composed the very same
// picture ahead.
void preparePicture(PlayerState& state);
// The picture as the window shows it: the display, with the band of
// labels as last laid out below it where they are on, the strip of
// metrics below that where it is on, and the table of keys over it all
// where that is on.
const cv::Mat& laidPicture(PlayerState& state);
// The same with the labels laid out anew first.
const cv::Mat& pictureToShow(PlayerState& state);
// In a window, hands the pairs likely to be shown next to the composers,
// where both their frames are held: while playing the next two, paused
// the pairs a step behind and a step ahead.
void composeAhead(PlayerState& state);

}  // namespace drs
