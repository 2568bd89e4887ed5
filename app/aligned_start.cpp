#include "app/aligned_start.h"

#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "measure/align_run.h"
#include "platform/platform.h"
#include "platform/progress.h"

namespace drs {
namespace {

// The bar with its task word, as wide as it is drawn.
constexpr int kBarColumns = 60;

AlignRequest requestOf(const Options& options, const ProgressReport& report) {
  AlignRequest request;
  request.paths = {*options.paths[0], *options.paths[1]};
  request.windowSeconds = options.alignSeconds.value_or(kDefaultAlignSeconds);
  request.offset = options.offset;
  request.report = report;
  return request;
}

// The bar's line taken away again, so that what follows starts clean.
void endBar(bool shown) {
  if (shown) std::cerr << '\r' << std::string(kBarColumns + 8, ' ') << '\r';
}

}  // namespace

ProgressReport terminalBar() {
  if (!standardErrorIsTerminal()) return {};
  auto drawing = std::make_shared<std::mutex>();
  return [drawing](const Progress& progress) {
    const std::lock_guard<std::mutex> lock(*drawing);
    // The batch's bar, after the task it tells of.
    const std::string bar = progressBar(progress);
    if (!bar.empty())
      std::cerr << '\r' << progress.task << ' ' << bar.substr(1);
    std::cerr << std::flush;
  };
}

bool findPairingAtStart(Options& options, std::ostream& console) {
  const ProgressReport bar = terminalBar();
  const AlignRequest request = requestOf(options, bar);
  if (options.pairBy == PairBy::Matched) {
    const MatchResult match = matchVideos(request);
    endBar(static_cast<bool>(bar));
    console << alignmentLine(match.alignment);
    if (!match.map) return false;
    for (const std::string& line : matchLines(*match.map)) console << line;
    console << std::flush;
    // The map pairs each frame of the first with the second's own: the
    // lead it was found at is in it, and the offset stays on top of it.
    options.matches = std::make_shared<const MatchMap>(*match.map);
    return true;
  }
  if (!options.alignSeconds) return true;
  const AlignResult aligned = alignVideos(request);
  endBar(static_cast<bool>(bar));
  console << alignmentLine(aligned) << std::flush;
  if (!aligned.outcome.found) return false;
  options.offset = aligned.outcome.found->frames;
  return true;
}

}  // namespace drs
