#pragma once
// What each key does to what the viewer wants: a pure function of the
// record, the key and what is known of the videos. It touches no reel, no
// window and no clock; the loop carries the result out.

#include <cstdint>

#include "player/intent.h"
#include "player/keycodes.h"

namespace drs {

constexpr double kPanFraction = 0.05;  // of the visible part, per press
constexpr double kSeekMs = 3000.0;
// Slowing down doubles the delay up to one frame a minute: slower than that
// means nothing to a viewer, and the doubling can never overflow.
constexpr std::int32_t kSlowestFrameDelayMs = 60000;

// Applies one key code from the wait, by its row of the table of keys;
// true when it was Esc.
bool applyKey(Intent& intent, const Facts& facts, int key);

// The steps that the table of keys names, one for each group of keys.
// Space.
void pauseOrResume(Intent& intent, const Facts& facts, KeyCommand command);
// The views (1 to 6, t) and the fit (f).
void changeView(Intent& intent, const Facts& facts, KeyCommand command);
// The labels (i), the strip (m) and the key table (h).
void toggleOverlay(Intent& intent, const Facts& facts, KeyCommand command);
// e, q, and the pans w a s d.
void zoomOrPan(Intent& intent, const Facts& facts, KeyCommand command);
// z, x, c.
void changeSpeed(Intent& intent, const Facts& facts, KeyCommand command);
// The arrows, Home and End.
void stepOrSeek(Intent& intent, const Facts& facts, KeyCommand command);
// [, ] and 0.
void moveOffset(Intent& intent, const Facts& facts, KeyCommand command);
// y: through linear light (HDR tone-mapped), or the coded values.
void toggleToneMapping(Intent& intent, const Facts& facts, KeyCommand command);

}  // namespace drs
