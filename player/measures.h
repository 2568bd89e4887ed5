#pragma once
// What the player shows and does with the background pass's metrics: the
// strip, the figures of the pair on screen, and the keys to the worst.

#include <string>

#include "player/keycodes.h"
#include "player/state.h"

namespace drs {

// The pairs over the whole length with the offset, as far as the videos
// tell their lengths; at least those measured and the one on screen.
FrameIndex pairCount(const PlayerState& state);
// The pair on screen, counted from the first pair with the offset.
FrameIndex pairOnScreen(const PlayerState& state);

// Starts the pass, or starts it again where the pairing (its kind, the
// offset, the match) has changed since.
void keepMeasuring(PlayerState& state);
// On two cores or fewer, the pass waits while playback goes: even on idle
// time alone it takes the caches that the videos' decoders need, and a
// 1080p60 pair on two cores fell to 59.3 pairs a second beside it.
void paceMeasuring(PlayerState& state);
// g, `,` and `.`: to the worst pair, or the one before or after among the
// worst hundredth, paused, where the pass has found one.
void goToWorse(PlayerState& state, KeyCommand command);
// A click at `at` of the picture shown: on the strip, to that pair,
// paused; false elsewhere.
bool clickStrip(PlayerState& state, cv::Point2f at);

// The labels' line of the pair on screen's figures, and the strip's scale
// where it is shown.
std::string metricsLine(const PlayerState& state);
// The picture with the strip below it.
void addStrip(const PlayerState& state, const cv::Mat& above, cv::Mat& shown);
// Whether the strip is to be drawn again as the pass goes on, while
// nothing else redraws it.
bool stripGrowing(const PlayerState& state);

}  // namespace drs
