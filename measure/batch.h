#pragma once
// The batch mode, --metrics=FILE.csv (or FILE.json): every pair's metrics
// written as rows of a file (or of standard output, for "-"), with no
// window.

#include <iosfwd>
#include <memory>
#include <string>

#include "frame/frame_index.h"
#include "measure/match_map.h"
#include "measure/pairing.h"
#include "measure/rows.h"

namespace drs {

struct BatchRequest {
  std::string first;
  std::string second;
  std::string output;  // "-" for standard output
  // How many frames the second video stands ahead of the first.
  FrameIndex offset = 0;
  PairBy pairBy = PairBy::Number;
  // Pairing matched: the match the alignment found.
  std::shared_ptr<const MatchMap> matches;
};

// The pairing the request asks for.
Pairing pairingOf(const BatchRequest& request);

// What a run came to: every row written, or why not, in the words told.
struct BatchOutcome {
  bool written = false;
  std::string why;
};

// Writes one row per pair and a summary row, and tells the means and the
// worst pair on `console` (on standard error where the rows go to
// standard output); a file is written whole or not at all. Not written,
// with the reason told, where not every row is.
BatchOutcome measureBatch(const BatchRequest& request, std::ostream& console);

}  // namespace drs
