#include "measure/align_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

#include "measure/matching.h"
#include "measure/two_readings.h"
#include "present/number.h"

namespace drs {
namespace {

// Seconds of the first video compared against the second at each offset:
// long enough to hold motion that fits at one offset alone.
constexpr double kComparedSeconds = 4.0;
// From the start, the reading ends once an offset fits beyond doubt: the
// first second compared, looked at every half second, at a
// correlation and a margin over every other offset that no lookalike
// stretch reaches.
constexpr double kEarliestSeconds = 1.0;
// Each offset looked at so early is compared over this much at least, and
// so the offsets a half second either way are looked at from the first.
constexpr double kLeastOverlapSeconds = 0.5;
constexpr double kLookEverySeconds = 0.5;
constexpr double kSureConfidence = 0.95;
constexpr double kSureMargin = 0.5;
// Rates closer than this are one rate, written two ways.
constexpr double kSameRateShare = 1e-3;
// Reads to the end of any video.
constexpr FrameIndex kWholeVideo = std::numeric_limits<FrameIndex>::max() / 4;
// Progress is told at most this often, in frames read.
constexpr FrameIndex kReportEvery = 8;

// What each video's reading covers.
struct Spans {
  std::array<FrameIndex, 2> from{};
  std::array<FrameIndex, 2> count{};
  // The frames to read in all, for the progress.
  [[nodiscard]] double total(const std::array<double, 2>& lengths) const {
    double frames = 0.0;
    for (std::size_t video = 0; video < count.size(); ++video) {
      const double left = lengths[video] - static_cast<double>(from[video]);
      frames += lengths[video] > 0.0
                    ? std::min<double>(static_cast<double>(count[video]), left)
                    : static_cast<double>(count[video]);
    }
    return std::max(1.0, frames);
  }
};

FrameIndex framesIn(double seconds, double framesPerSecond) {
  return static_cast<FrameIndex>(std::ceil(seconds * framesPerSecond));
}

// The first's frames about `about`, the second's as far again either way
// as the window reaches.
Spans spansOf(const AlignRequest& request, double framesPerSecond) {
  const FrameIndex window = framesIn(request.windowSeconds, framesPerSecond);
  const FrameIndex compared = framesIn(kComparedSeconds, framesPerSecond);
  Spans spans;
  if (request.about <= 0 && request.offset == 0) {
    // From the start, either video may be the one ahead.
    spans.count = {compared + window, compared + window};
    return spans;
  }
  spans.from[0] = std::max<FrameIndex>(0, request.about - compared / 2);
  spans.count[0] = compared;
  spans.from[1] =
      std::max<FrameIndex>(0, spans.from[0] + request.offset - window);
  spans.count[1] = compared + 2 * window;
  return spans;
}

// A video's rate and length as its reader tells them; nothing where it
// does not open.
std::optional<SignatureRun> toldOf(const std::string& path) {
  SignatureRead probe;
  probe.path = path;
  return readSignatures(probe);
}

// Both videos' spans read at once, each on a thread of its own; from the
// start, the reading ends early once an offset fits beyond doubt.
Runs readSpans(const AlignRequest& request, const Spans& spans,
               const AlignResult& told, std::optional<OffsetFound>* sure) {
  std::mutex reporting;
  FrameIndex read = 0;
  const double total = spans.total(told.frameCounts);
  auto frameRead = [&](const Signature& /*cells*/) {
    const std::lock_guard<std::mutex> lock(reporting);
    ++read;
    if (request.report && read % kReportEvery == 0)
      request.report(
          {kAligningTask, std::min(1.0, static_cast<double>(read) / total)});
  };
  TwoReadings readings;
  for (std::size_t video = 0; video < readings.reads.size(); ++video) {
    readings.reads[video].path = request.paths[video];
    readings.reads[video].from = spans.from[video];
    readings.reads[video].count = spans.count[video];
    readings.reads[video].frameRead = frameRead;
  }
  readings.cancelled = request.cancelled;
  if (sure != nullptr) {
    const FrameIndex earliest =
        framesIn(kEarliestSeconds, told.framesPerSecond);
    const FrameIndex overlap =
        framesIn(kLeastOverlapSeconds, told.framesPerSecond);
    const FrameIndex window =
        framesIn(request.windowSeconds, told.framesPerSecond);
    readings.step = framesIn(kLookEverySeconds, told.framesPerSecond);
    readings.enough = [=](const SignatureRun& first,
                          const SignatureRun& second) {
      const auto frames = static_cast<FrameIndex>(
          std::min(first.frames.size(), second.frames.size()));
      if (frames < earliest) return false;
      const OffsetOutcome outcome =
          findOffset(first, second, {0, std::min(window, frames - overlap)});
      if (!outcome.found || outcome.found->confidence < kSureConfidence ||
          outcome.found->margin < kSureMargin)
        return false;
      *sure = outcome.found;
      return true;
    };
  }
  return readBoth(readings);
}

bool cancelled(const AlignRequest& request) {
  return request.cancelled != nullptr && request.cancelled->load();
}

// The rates of both, or the trouble that stops the alignment.
AlignTrouble checkRates(const AlignRequest& request, AlignResult& result) {
  // Both opened at once: each opening reads and decodes a little.
  std::optional<SignatureRun> told2;
  std::thread second([&] { told2 = toldOf(request.paths[1]); });
  const std::optional<SignatureRun> told1 = toldOf(request.paths[0]);
  second.join();
  if (!told1 || !told2) return AlignTrouble::Unreadable;
  const double rate1 = told1->framesPerSecond;
  const double rate2 = told2->framesPerSecond;
  if (!(rate1 > 0.0) || !(rate2 > 0.0)) return AlignTrouble::Unreadable;
  result.frameCounts = {told1->frameCount, told2->frameCount};
  if (std::abs(rate1 - rate2) > kSameRateShare * rate1)
    return AlignTrouble::RatesDiffer;
  result.framesPerSecond = rate1;
  return AlignTrouble::None;
}

SignatureRun firstFrames(const SignatureRun& run, FrameIndex count) {
  SignatureRun start = run;
  if (static_cast<FrameIndex>(start.frames.size()) > count)
    start.frames.resize(static_cast<std::size_t>(count));
  return start;
}

}  // namespace

AlignResult alignVideos(const AlignRequest& request) {
  AlignResult result;
  result.windowSeconds = request.windowSeconds;
  result.trouble = checkRates(request, result);
  if (result.trouble != AlignTrouble::None) return result;
  const Spans spans = spansOf(request, result.framesPerSecond);
  std::optional<OffsetFound> sure;
  const bool fromStart = request.about <= 0 && request.offset == 0;
  const Runs runs =
      readSpans(request, spans, result, fromStart ? &sure : nullptr);
  if (cancelled(request)) {
    result.trouble = AlignTrouble::Cancelled;
  } else if (!runs[0] || !runs[1]) {
    result.trouble = AlignTrouble::Unreadable;
  } else if (sure) {
    result.outcome.found = sure;
  } else {
    const OffsetSearch search{request.offset, framesIn(request.windowSeconds,
                                                       result.framesPerSecond)};
    result.outcome = findOffset(*runs[0], *runs[1], search);
  }
  return result;
}

MatchResult matchVideos(const AlignRequest& request) {
  MatchResult match;
  AlignResult& result = match.alignment;
  result.windowSeconds = request.windowSeconds;
  result.trouble = checkRates(request, result);
  if (result.trouble != AlignTrouble::None) return match;
  Spans whole;
  whole.count = {kWholeVideo, kWholeVideo};
  const Runs runs = readSpans(request, whole, result, nullptr);
  if (cancelled(request)) {
    result.trouble = AlignTrouble::Cancelled;
    return match;
  }
  if (!runs[0] || !runs[1]) {
    result.trouble = AlignTrouble::Unreadable;
    return match;
  }
  const Spans start = spansOf(request, result.framesPerSecond);
  const FrameIndex window =
      framesIn(request.windowSeconds, result.framesPerSecond);
  result.outcome = findOffset(firstFrames(*runs[0], start.count[0]),
                              firstFrames(*runs[1], start.count[1]),
                              {request.offset, window});
  if (result.outcome.found)
    match.map = matchFrames(*runs[0], *runs[1], result.outcome.found->frames);
  return match;
}

}  // namespace drs

namespace drs {
namespace {

constexpr char kVideoNames[2][7] = {"first", "second"};

std::string failureLine(const AlignResult& result) {
  switch (result.trouble) {
    case AlignTrouble::Cancelled:
      return "";
    case AlignTrouble::Unreadable:
      return "can't align: a video could not be read.\n";
    case AlignTrouble::RatesDiffer:
      return "can't align: the videos' frame rates differ.\n";
    case AlignTrouble::None:
      break;
  }
  switch (result.outcome.failure) {
    case AlignFailure::TooLittleMotion:
      return "can't align: the pictures hold too little motion to tell the "
             "offset (a still or black stretch).\n";
    case AlignFailure::TooShort:
      return "can't align: too few frames to compare.\n";
    case AlignFailure::NoClearMatch:
    case AlignFailure::None:
      break;
  }
  return "can't align: no offset within " +
         formatNumber("%g", result.windowSeconds) + " s fits clearly.\n";
}

}  // namespace

std::string alignmentLine(const AlignResult& result) {
  if (result.trouble != AlignTrouble::None || !result.outcome.found)
    return failureLine(result);
  const OffsetFound& found = *result.outcome.found;
  const double seconds =
      static_cast<double>(found.frames) / result.framesPerSecond;
  char line[128];
  std::snprintf(line, sizeof line,
                "aligned: offset %+lld frames (%+.3f s), confidence %.2f\n",
                static_cast<long long>(found.frames), seconds,
                found.confidence);
  return line;
}

std::vector<std::string> matchLines(const MatchMap& map) {
  std::vector<std::string> lines;
  for (std::size_t video = 0; video < 2; ++video) {
    std::string line;
    for (const MatchEvent& event : map.events) {
      if (event.video != video) continue;
      line += line.empty() ? std::string(kVideoNames[video]) + " video: "
                           : std::string("; ");
      line += "frame " + std::to_string(event.frame);
      if (event.kind == MatchEventKind::Dropped)
        line += " of the " + std::string(kVideoNames[1 - video]) + " dropped";
      else
        line += " repeated";
    }
    if (!line.empty()) lines.push_back(line + "\n");
  }
  if (lines.empty()) lines.emplace_back("matched: no drops or repeats found\n");
  return lines;
}

}  // namespace drs
