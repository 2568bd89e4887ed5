#pragma once
// Two files aligned: their signatures read, each video on a thread of
// its own, the offset found, and, asked for, every frame matched; with
// the words that tell of the outcome on the console and the label.

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "measure/alignment.h"
#include "measure/match_map.h"
#include "platform/progress.h"

namespace drs {

// Ten seconds either way, where --align names no window of its own.
constexpr double kDefaultAlignSeconds = 10.0;
constexpr char kAligningTask[] = "Aligning";

struct AlignRequest {
  std::array<std::string, 2> paths;
  // The first video's frame to align about, and the offset the search
  // is centred on: the pair on screen. At the start both are 0.
  FrameIndex about = 0;
  FrameIndex offset = 0;
  double windowSeconds = kDefaultAlignSeconds;
  ProgressReport report;  // called from the reading threads
  const std::atomic<bool>* cancelled = nullptr;
};

enum class AlignTrouble { None, Unreadable, RatesDiffer, Cancelled };

struct AlignResult {
  OffsetOutcome outcome;
  AlignTrouble trouble = AlignTrouble::None;
  double framesPerSecond = 0.0;         // the first video's
  std::array<double, 2> frameCounts{};  // as the files tell them
  double windowSeconds = kDefaultAlignSeconds;
};

AlignResult alignVideos(const AlignRequest& request);

struct MatchResult {
  AlignResult alignment;
  std::optional<MatchMap> map;  // where the offset was found
};

// Both videos read whole, the offset found within the window from their
// starts, and every frame matched around it.
MatchResult matchVideos(const AlignRequest& request);

// "aligned: offset +7 frames (+0.280 s), confidence 0.98", or why not;
// empty where the alignment was cancelled.
std::string alignmentLine(const AlignResult& result);
// One line for each video with drops or repeats ("second video: frame 33
// of the first dropped; frame 72 repeated"), or one that says there are
// none.
std::vector<std::string> matchLines(const MatchMap& map);

}  // namespace drs
