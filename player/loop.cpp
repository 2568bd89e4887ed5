#include "player/loop.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "player/aligning.h"
#include "player/band.h"
#include "player/colours.h"
#include "player/keycodes.h"
#include "player/keys.h"
#include "player/measures.h"
#include "player/mouse.h"
#include "player/pacing.h"
#include "player/picture.h"
#include "player/progress_label.h"
#include "player/status.h"
#include "player/strip_view.h"
#include "present/layout.h"
#include "present/split.h"

namespace drs {
namespace {

constexpr int kWaitWithoutLimit = 0;

enum class EventKind {
  Key,
  Deadline,
  FramesReady,
  Resized,
  Closed,
  Mouse,
  Refresh  // paused, the strip of metrics drawn again as the pass goes on
};

// How often a paused picture's strip is drawn again while the pass
// measures: its columns fill in as they come, at little cost.
constexpr int kStripRefreshMs = 500;
// How often, paused, the loop looks how far the alignment has come: its
// outcome shows within a tenth of a second.
constexpr int kAlignLookMs = 100;

struct LoopEvent {
  EventKind kind = EventKind::Key;
  int key = kNoEvent;
};

// The wanted pair is not yet the pair on screen; once rewound, nothing is
// wanted until playback goes on.
bool waitingForFrames(const PlayerState& state) {
  const Intent& intent = state.intent;
  if (isRewound(intent)) return false;
  for (std::size_t video = 0; video < kVideos; ++video) {
    if (intent.want[video] != state.videos[video].shown) return true;
  }
  return false;
}

// Tells both reels what is wanted, so that each decodes it, and what
// follows it, while the loop waits.
void steerReels(PlayerState& state) {
  const bool waiting = waitingForFrames(state);
  for (std::size_t video = 0; video < kVideos; ++video) {
    Reel& reel = state.videos[video].reel;
    const FrameIndex want = state.intent.want[video];
    reel.steer(want, state.intent.playing);
    if (waiting) reel.request(want);
  }
}

bool wantedSettled(PlayerState& state, double timeoutMs) {
  for (std::size_t video = 0; video < kVideos; ++video) {
    if (!state.videos[video].reel.waitFor(state.intent.want[video], timeoutMs))
      return false;
  }
  return true;
}

LoopEvent eventOf(int code, bool timed) {
  switch (code) {
    case kFramesReady:
      return {EventKind::FramesReady};
    case kWindowResized:
      return {EventKind::Resized};
    case kWindowClosed:
      return {EventKind::Closed};
    case kMouseEvent:
      return {EventKind::Mouse};
    case kNoEvent:
      if (timed) return {EventKind::Deadline};
      break;
    default:
      break;
  }
  return {EventKind::Key, code};
}

// The one wait: for the wanted frames where they are not on screen yet,
// else for the deadline of the picture while playing, and for keys and
// the window's events all along.
LoopEvent awaitEvent(PlayerState& state) {
  steerReels(state);
  paceMeasuring(state);
  if (waitingForFrames(state)) {
    return eventOf(state.screen.waitEvent(kWaitWithoutLimit,
                                          [&state](double timeoutMs) {
                                            return wantedSettled(state,
                                                                 timeoutMs);
                                          }),
                   false);
  }
  timeProgress(state);
  if (const std::optional<int> redrawIn = progressRedrawInMs(state);
      redrawIn && !state.intent.playing) {
    // A wait that another part reports: its label moves as it goes, and
    // shows once it has lasted.
    const int code = state.screen.waitEvent(*redrawIn, {});
    if (code == kNoEvent) return {EventKind::Refresh};
    return eventOf(code, false);
  }
  if (!state.intent.playing && (stripGrowing(state) || aligning(state))) {
    const int code = state.screen.waitEvent(
        aligning(state) ? kAlignLookMs : kStripRefreshMs, {});
    if (code == kNoEvent) return {EventKind::Refresh};
    return eventOf(code, false);
  }
  if (!state.intent.playing)
    return eventOf(state.screen.waitEvent(kWaitWithoutLimit, {}), false);
  return eventOf(state.screen.waitEvent(timedWaitMs(state), {}), true);
}

bool nothingOnScreen(const PlayerState& state) {
  return state.videos[0].frame.empty() || state.videos[1].frame.empty();
}

void reportReadFailure() { std::perror("failed to read frames. \n"); }

// The picture composed, shown with its labels laid out anew: where the
// band outgrows the rows the window was sized for, the picture is
// prepared again for the rows it needs.
void showLabelled(PlayerState& state) {
  if (layLabels(state)) {
    preparePicture(state);
    layLabels(state);
  }
  const cv::Mat& picture = laidPicture(state);
  if (!picture.empty()) state.screen.show(state.windowTitle, picture);
}

// The picture of the pair on screen as the intent now wants it shown.
void presentPicture(PlayerState& state) {
  if (nothingOnScreen(state)) return;
  preparePicture(state);
  showLabelled(state);
  composeAhead(state);
}

// The pointer moved over a picture that stays: only the labels, which
// tell of the pixel under it, and the strip, where the pointer is or was
// over it, which tells of the pair under it, change.
void relabel(PlayerState& state, bool overStrip) {
  if (!(state.intent.labels || overStrip) || nothingOnScreen(state) ||
      state.picture.display.empty())
    return;
  showLabelled(state);
}

// Where a wanted frame lies past an end: playing, both pause and rewind;
// paused, the steps that went past it do not count.
void meetTheEnd(PlayerState& state) {
  if (state.intent.playing) {
    rewind(state.intent);
  } else {
    pullBackInside(state.intent, factsOf(state));
    keepPairing(state.intent, factsOf(state));
  }
}

// Whether a wanted frame that is not held lies past its video's known end.
bool pastAnEnd(const PlayerState& state,
               const std::array<std::optional<StoredFrame>, kVideos>& frames) {
  const Facts facts = factsOf(state);
  for (std::size_t video = 0; video < kVideos; ++video) {
    if (!frames[video] && state.intent.want[video] >= facts[video].length)
      return true;
  }
  return false;
}

// The wanted frames are held, or known not to exist: shows them.
bool showWanted(PlayerState& state) {
  std::array<std::optional<StoredFrame>, kVideos> frames;
  for (std::size_t video = 0; video < kVideos; ++video) {
    frames[video] = state.videos[video].reel.takeHeld(state.intent.want[video]);
  }
  if (!frames[0] || !frames[1]) {
    // A frame held a moment ago goes where its video's seeks are found to
    // land elsewhere: it is decoded again, and the wait goes on.
    if (!pastAnEnd(state, frames)) return true;
    meetTheEnd(state);
    if (nothingOnScreen(state)) {
      reportReadFailure();
      return false;
    }
    if (!waitingForFrames(state)) presentPicture(state);
    return true;
  }
  for (std::size_t video = 0; video < kVideos; ++video) {
    VideoState& shown = state.videos[video];
    shown.shown = state.intent.want[video];
    shown.frame = frames[video]->picture;
    shown.timeMs = frames[video]->timeMs;
    shown.standsInWith =
        frames[video]->standIn ? frames[video]->shows : kIndexUnknown;
  }
  const std::array<Frame, kVideos> coloured = inChosenColours(
      state.videos[0].frame, state.videos[1].frame, state.tagSettings);
  for (std::size_t video = 0; video < kVideos; ++video)
    state.videos[video].frame = coloured[video];
  takeNewPair(state);
  if (state.intent.playing) planDeadline(state);
  presentPicture(state);
  for (VideoState& video : state.videos) video.reel.goAhead();
  return true;
}

void advancePlayback(PlayerState& state) {
  if (!state.intent.playing) return;
  for (FrameIndex& want : state.intent.want) ++want;
  keepPairing(state.intent, factsOf(state));
}

// The next pair's time has come: where either frame is not decoded yet,
// both stores stop growing, as memory new to the process would only
// slow decoding further.
void noteFallingBehind(PlayerState& state) {
  if (!state.intent.playing) return;
  bool behind = false;
  for (std::size_t video = 0; video < kVideos; ++video) {
    if (!state.videos[video].reel.peek(state.intent.want[video])) behind = true;
  }
  if (!behind) return;
  for (VideoState& video : state.videos) video.reel.fellBehind();
}

// The wheel, a drag or the divider show at once on the pair on screen; a
// move elsewhere only relabels.
void applyMouse(PlayerState& state, const MouseEvent& mouse) {
  const MouseRedraw redraw = applyMouseToState(state, mouse);
  switch (redraw.kind) {
    case MouseRedraw::Kind::None:
      return;
    case MouseRedraw::Kind::Labels:
      relabel(state, redraw.overStrip);
      return;
    case MouseRedraw::Kind::Picture:
      if (!waitingForFrames(state)) presentPicture(state);
      return;
  }
}

// View, zoom and pan show at once on the pair on screen; a step or a
// seek shows when its frames are there, and playback goes on at once with
// the next pair.
bool applyViewerKey(PlayerState& state, int key) {
  const bool wasPlaying = state.intent.playing;
  if (applyKey(state.intent, factsOf(state), key)) return false;
  // After the key has taken the table of keys away.
  const KeyRow* row = keyRowFor(key);
  if (row != nullptr && row->onPlayer != nullptr)
    row->onPlayer(state, row->command);
  if (state.metrics.started()) keepMeasuring(state);
  keepPairing(state.intent, factsOf(state));
  printStatus(state);
  if (state.intent.playing && !wasPlaying) advancePlayback(state);
  if (!waitingForFrames(state)) presentPicture(state);
  return true;
}

// False when the loop ends.
bool handleEvent(PlayerState& state, const LoopEvent& event) {
  switch (event.kind) {
    case EventKind::FramesReady:
      return showWanted(state);
    case EventKind::Closed:
      return false;
    case EventKind::Resized:
      presentPicture(state);
      return true;
    case EventKind::Refresh:
      if (!nothingOnScreen(state) && !state.picture.display.empty())
        showLabelled(state);
      return true;
    case EventKind::Deadline:
      printStatus(state);
      advancePlayback(state);
      noteFallingBehind(state);
      return true;
    case EventKind::Key:
      return applyViewerKey(state, event.key);
    case EventKind::Mouse:
      if (state.screen.takeMouse) applyMouse(state, state.screen.takeMouse());
      return true;
  }
  return true;
}

}  // namespace

bool startReels(PlayerState& state, std::size_t budgetBytes,
                const std::function<void()>& whileOpening) {
  // At once: opening a large video reads and decodes a little of it.
  for (VideoState& video : state.videos) {
    video.reel.holdAhead();
    video.reel.beginOpening(video.path, budgetBytes / 2);
  }
  if (whileOpening) whileOpening();
  const bool first = state.videos[0].reel.awaitOpening();
  const bool second = state.videos[1].reel.awaitOpening();
  return first && second;
}

void shareMemory(PlayerState& state, std::size_t budgetBytes) {
  Reel& reel1 = state.videos[0].reel;
  Reel& reel2 = state.videos[1].reel;
  // The same number of frames of each, so that pairs stay whole.
  const auto bytes1 = static_cast<double>(reel1.frameBytes());
  const auto bytes2 = static_cast<double>(reel2.frameBytes());
  if (bytes1 > 0.0 && bytes2 > 0.0) {
    const double share1 = bytes1 / (bytes1 + bytes2);
    const auto budget1 =
        static_cast<std::size_t>(static_cast<double>(budgetBytes) * share1);
    reel1.setBudget(budget1);
    reel2.setBudget(budgetBytes - budget1);
  }
}

std::size_t timedBudget(const PlayerState& state) {
  double bytesPerSecond = 0.0;
  double pairBytes = 0.0;
  double inFlightBytes = 0.0;
  for (const VideoState& video : state.videos) {
    const auto frameBytes = static_cast<double>(video.reel.frameBytes());
    pairBytes += frameBytes;
    inFlightBytes += frameBytes * video.reel.framesInFlight();
    const double fps = video.reel.framesPerSecond();
    if (fps > 0.0 && std::isfinite(fps)) bytesPerSecond += frameBytes * fps;
  }
  return frameBudget(bytesPerSecond, pairBytes, inFlightBytes);
}

bool openReels(PlayerState& state, const OpenOptions& options) {
  if (!startReels(state, options.budgetBytes.value_or(defaultFrameBudget()),
                  options.whileOpening))
    return false;
  if (options.meanwhile && !options.meanwhile()) return false;
  shareMemory(state, options.budgetBytes.value_or(timedBudget(state)));
  return true;
}

bool runOneEvent(PlayerState& state) {
  const bool goesOn = handleEvent(state, awaitEvent(state));
  if (goesOn && keepAligning(state)) {
    printStatus(state);
    if (!waitingForFrames(state)) presentPicture(state);
  }
  return goesOn;
}

void runPlayer(PlayerState& state) {
  while (runOneEvent(state)) {
  }
}

}  // namespace drs
