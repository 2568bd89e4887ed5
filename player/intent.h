#pragma once
// What the viewer wants: for each video the index wanted on screen, and
// how the pair is to be played and shown. Keys change only this record;
// the loop then brings the screen to it, as soon as the frames are there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>

#include "frame/frame_index.h"
#include "measure/match_map.h"
#include "measure/pairing.h"
#include "present/view.h"

namespace drs {

constexpr FrameIndex kBeforeFirst = -1;  // where a rewound video stands
constexpr std::size_t kVideos = 2;

constexpr double kZoomStep = 1.100000023841858;  // 1.1 in single precision
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 10.0;

// A drag of the picture with the left button: where it began on screen,
// how many of the videos' pixels a pixel on screen showed then, and the
// centre then.
struct Drag {
  bool active = false;
  cv::Point2f from;
  double videoPerScreen = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
};

// The difference view's gains, in the order that pressing 5 again steps
// through: x4 shows an encode's loss at a glance, x32 the last bits.
constexpr std::array<int, 6> kDifferenceGains{4, 8, 16, 32, 1, 2};

// A zoom and where it stands, to go back to.
struct ZoomPlace {
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
};

struct Intent {
  // The frame of each video wanted on screen. Once rewound, each stands
  // one before the first frame it shows (kBeforeFirst without an offset):
  // the pair on screen then stays until playback goes on.
  std::array<FrameIndex, kVideos> want{kBeforeFirst, kBeforeFirst};
  // How many frames the second video stands ahead of the first (behind,
  // where negative), kept through every step, seek, rewind and end.
  FrameIndex offset = 0;
  bool playing = true;
  int viewMode = Horizontal;
  int fitMode = Scale;
  double zoom = 1.0;
  float centerX = 0.5F;
  float centerY = 0.5F;
  std::int32_t baseDelayMs = 40;
  std::int32_t frameDelayMs = 40;
  std::size_t gainStep = 0;  // into kDifferenceGains
  bool labels = false;
  bool help = false;   // the key table over the picture
  bool strip = false;  // the strip of every pair's PSNR-Y below
  bool tiles = false;  // the map of each tile's PSNR-Y over the picture
  // The split view's divider: where it stands, as a share of the
  // picture's width (height, where it lies across), and which way.
  float splitAt = 0.5F;
  bool splitAcross = false;
  Drag drag;
  // Where = came from, while the zoom is still the one it set.
  std::optional<ZoomPlace> beforeOneToOne;
  double oneToOne = 0.0;
  // How the frames pair: by number, or by time, each video's frame the
  // one on screen at the first video's time.
  PairBy pairBy = PairBy::Number;
  // Pairing matched: the match the alignment found.
  std::shared_ptr<const MatchMap> matches;
  // HDR tone-mapped and BT.2020 brought to BT.709 through linear light
  // (y toggles it), by the curve --tonemap= chose.
  bool throughLight = true;
  ToneCurve toneCurve = ToneCurve::Bt2390;
};

// The pairing the viewer wants, as measure/pairing.h answers for it.
Pairing pairingOf(const Intent& intent);

// Both wanted frames stand before the first frames shown: nothing is
// wanted until playback goes on.
bool isRewound(const Intent& intent);

// What the keys need to know of a video: its rate and length as the file
// tells them, and the first index with no frame where that is known.
// The frame nearest in time to an offset in ms from a frame, by the
// video's own times; nothing where they are not known.
using FrameByTime =
    std::function<std::optional<FrameIndex>(FrameIndex from, double offsetMs)>;

// A frame's time after the video's first frame's, and the frame on screen
// a time after it, by the video's own times; nothing where they are not
// known.
using TimeOfFrame = std::function<std::optional<double>(FrameIndex index)>;
using FrameShownAt = std::function<std::optional<FrameIndex>(double ms)>;

struct VideoFacts {
  double framesPerSecond = 0.0;
  double frameCount = 0.0;
  FrameIndex length = kLengthUnknown;
  FrameByTime frameByTime;
  TimeOfFrame msFromFirst;
  FrameShownAt shownAt;
};
using Facts = std::array<VideoFacts, kVideos>;

// What the pairing needs of both videos' times.
PairTimes timesOf(const Facts& facts);

// The index a seek of offsetMs lands on from frame `from` (kBeforeFirst
// counts as the first frame): the frame nearest that time on from the
// frame's own, where the video's times are known; else that many frame
// periods on at the video's rate, held between the first frame and the
// frame count the file tells. Counted from the frame itself, not from
// the time its video starts at, so that two videos land alike whatever
// time their first frames carry.
FrameIndex seekTarget(const VideoFacts& video, FrameIndex from,
                      double offsetMs);

// The second video's frame paired with the first's frame `first`, as
// secondOfFirst pairs them; where the match gives the first's frame none,
// the second's frame matched with the nearest first's frame before it,
// the picture the second showed last.
FrameIndex pairedSecond(const Intent& intent, const Facts& facts,
                        FrameIndex first);
// The second video's wanted frame set to the one paired with the first's;
// nothing changes while rewound.
void keepPairing(Intent& intent, const Facts& facts);

// The first frame each video may show with the offset: 0, or the
// offset's frames in for the one ahead.
FrameIndex firstShown(const Intent& intent, std::size_t video);

// Both videos one frame on. Where either has no such frame, the loop
// finds out when it asks for it, and takes the step back.
void stepAhead(Intent& intent);
// Both videos one frame back, each held at the first frame it shows.
void stepBack(Intent& intent);
// The pair offsetMs of the first video's time on from the frame it wants,
// the second paired with it: by number, the offset's frames on from it,
// whatever the second's rate; by time, its frame at the first's time.
void seekBy(Intent& intent, const Facts& facts, double offsetMs);

// Where a wanted frame turned out to lie past a video's end while
// paused: both step back by as many frames as the furthest lies past, so
// that the pair keeps its pairing and stands on the last frames there.
void pullBackInside(Intent& intent, const Facts& facts);
// Both videos back before the first frames they show, and paused.
void rewind(Intent& intent);

// The second video alone one frame on (+1) or back (-1), which the offset
// keeps from then on; at its first frame, the first video ahead instead.
void moveSecond(Intent& intent, FrameIndex frames);
// The second video back in step with the first.
void clearOffset(Intent& intent);
// Paused with the first video at frame `first` (at least the first frame
// it shows with the offset), the second paired with it by the offset.
void startPausedAt(Intent& intent, FrameIndex first);
// The offset set before anything is shown: each video wants the first
// frame it shows with it, the one ahead `offset` frames in.
void startWithOffset(Intent& intent, FrameIndex offset);
// The first pair, and the last pair of the shorter video, with the
// offset, paused. The last is found from the ends known, else from the
// frame counts the files tell; where neither tells, nothing changes.
void showFirstPair(Intent& intent);
void showLastPair(Intent& intent, const Facts& facts);

int differenceGain(const Intent& intent);
// Into the difference view, or, when in it, on to the next gain.
void showDifference(Intent& intent);
// Into the split view, or, when in it, its divider turned the other way.
void showSplit(Intent& intent);
// The other video alone, in the same place: from the first to the second
// and back; from a view of both, the first.
void flick(Intent& intent);

// The wheel turned `steps` notches (up, positive: in) over the point
// `at` of the picture (in its common size's pixels): the zoom moves as
// many steps, within its limits, about that point, which stays under the
// cursor where the picture's edges allow.
void zoomAbout(Intent& intent, cv::Size common, cv::Point2f at, int steps);
// The same to a zoom given, held within its limits.
void zoomTo(Intent& intent, cv::Size common, cv::Point2f at, double zoom);
// To `oneToOne` about the point `at`, as zoomTo; pressed again while the
// zoom is still the one it set, back to the zoom and place before.
void toggleOneToOne(Intent& intent, cv::Size common, cv::Point2f at,
                    double oneToOne);
// The left button pressed at `at` on screen, where a pixel on screen
// shows `videoPerScreen` of the videos' pixels, and moved on to `to`: the
// picture follows the cursor.
void beginDrag(Intent& intent, cv::Point2f at, double videoPerScreen);
void dragTo(Intent& intent, cv::Size common, cv::Point2f to);
void endDrag(Intent& intent);

}  // namespace drs
