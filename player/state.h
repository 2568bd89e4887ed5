#pragma once
// The one record of a run: the two videos, what the viewer wants, the
// picture on screen, the pacing and the seams. No logic lives here.

#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "frame/beside.h"
#include "frame/convert.h"
#include "frame/frame.h"
#include "frame/tag_choice.h"
#include "measure/align_pass.h"
#include "measure/pass.h"
#include "measure/tiles.h"
#include "platform/platform.h"
#include "platform/progress.h"
#include "platform/screen.h"
#include "player/composer.h"
#include "player/intent.h"
#include "present/labels.h"
#include "present/view.h"
#include "reel/reel.h"

namespace drs {

// What `shown` holds before the first picture.
constexpr FrameIndex kNothingShown = -2;

// One video: its file, its reel, and its frame on screen.
struct VideoState {
  std::string path;
  // Serves the video's frames by index from its own store.
  Reel reel;
  FrameIndex shown = kNothingShown;
  double timeMs = 0.0;  // the video's own time of its frame on screen
  // Where the frame on screen was lost to damage: the frame whose picture
  // stands in for it; else kIndexUnknown.
  FrameIndex standsInWith = kIndexUnknown;
  // The frame on screen, as decoded: each picture is composed from its
  // own pixels.
  Frame frame;
};

// The PSNR of a pair, with the frames it was measured on: held, so that
// they are known again by their memory.
struct PairSignalToNoise {
  Frame first;
  Frame second;
  int fit = -1;
  double db = 0.0;
};

// The tile map of a pair, with the frames it was measured on: held, so
// that they are known again by their memory.
struct PairTiles {
  Frame first;
  Frame second;
  std::optional<TileMap> map;
};

// The picture on screen and how it was cut.
struct PictureState {
  cv::Mat display;
  cv::Mat labelled;   // the display with its band of labels
  cv::Mat withStrip;  // and the strip of metrics below
  cv::Mat withHelp;   // and with the key table over it
  // How the display was composed: where each video stands in it.
  Composition how;
  cv::Mat slot1;
  cv::Mat slot2;
  int commonWidth = 0;
  int commonHeight = 0;
  cv::Rect viewRect;
  // The fit the pair on screen is shown in, chosen when it came: a fit
  // chosen after that shows from the next pair on.
  int pairFit = Scale;
  // The whole picture that the window was last sized for: a view of
  // another shape sizes it anew.
  cv::Size windowFittedTo;
  // What the loop's own pictures and figures convert the frames with.
  ConverterPair converters = convertersFor(coresAllowed());
  BesideThread beside;  // where the second of them converts
  // Where the pointer was last seen, in the picture's pixels.
  std::optional<cv::Point2f> pointer;
  // What the pixel under the pointer is read with: converters of their
  // own, so that the loop's keep the settings of the whole picture.
  ConverterPair readouts = convertersFor(1);
  // The band of labels as last laid out, and the rows it is given: they
  // only grow while the picture keeps its width, so that the window
  // keeps its size as the figures change.
  Band band;
  int bandRows = 0;
  int bandWidth = 0;
  // Of the pair last labelled in the difference view: measuring it
  // converts both frames whole, too much for every pass while paused.
  PairSignalToNoise signalToNoise;
  // The map of the pair on screen (k), measured anew only when the pair
  // changes, and the display with it drawn over.
  TileMeter tileMeter;
  PairTiles tiles;
  cv::Mat withTiles;
};

struct PacingState {
  double framesPerSecond = 25.0;  // paces playback exactly
  // When the picture on screen should give way to the next, in the
  // clock's milliseconds: a deadline advanced by the exact frame period
  // keeps the rate whatever the window system adds to each wait.
  double deadlineMs = 0.0;
  double lastStatusTick = 0.0;  // tick reading of the last status line
};

struct PlayerState {
  std::array<VideoState, kVideos> videos;
  std::string windowTitle;
  Intent intent;
  PictureState picture;
  PacingState pacing;

  Screen screen;
  Clock clock;
  std::ostream* console = nullptr;  // where the status line goes
  // Where p saves the pair on screen; the current folder where empty.
  std::string saveFolder;
  // The colour tags the command line sets for each video.
  PairTagSettings tagSettings;

  // Every pair's metrics, measured in the background from the start.
  MetricsPass metrics;
  // A long wait under way (aligning, indexing), shown on the label until
  // it ends; nothing where none is.
  std::optional<Progress> progress;
  // The task on the label, when it began, by the clock in ms, and whether the
  // terminal's bar is drawn: a wait shows only once it has lasted.
  std::string progressTask;
  double progressSinceMs = 0.0;
  bool progressBarDrawn = false;
  // Where the waits on the loop's own thread tell how far they have come:
  // the label, drawn again as it changes (player/progress_label.h).
  ProgressReport waitProgress;
  // o: the offset found from the pictures about the pair on screen, in
  // the background, within this many seconds either way; and what it
  // found last, on the labels.
  AlignPass aligner;
  double alignSeconds = kDefaultAlignSeconds;
  std::string alignedLine;

  // In a window, the next two pictures composed while the window draws
  // this one, each by the composer of its first frame's parity: one
  // composer alone, converting both frames of a pair, takes longer than
  // the window takes to draw.
  std::array<Composer, 2> composers;
};

}  // namespace drs
