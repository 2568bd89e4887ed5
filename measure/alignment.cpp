#include "measure/alignment.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace drs {
namespace {

// A change of a frame over the one before, cell by cell: below this root
// mean square (a quarter of an 8-bit level) it is an encoder's noise on a
// still picture, not motion.
constexpr double kLeastMotion = 0.25 / 255.0;
// Changes to compare at the least: fewer tell nothing for certain.
constexpr FrameIndex kFewestCompared = 8;
// Changes that move, at the least, among those compared.
constexpr FrameIndex kFewestMoving = 3;
// Below this correlation the two videos do not change alike at all.
constexpr double kLeastConfidence = 0.5;
// The best offset must beat every other by this much, beyond its own
// neighbours, which match nearly as well where motion is smooth.
constexpr double kLeastMargin = 0.1;
constexpr FrameIndex kPeakHalfWidth = 2;

// Each frame's change over the one before it, from the run's second frame.
struct Changes {
  FrameIndex first = 0;  // the frame of the first change
  std::vector<Signature> cells;
  // How many of the changes before each one moved: a running count.
  std::vector<FrameIndex> movingBefore;
};

Changes changesOf(const SignatureRun& run) {
  Changes changes;
  changes.first = run.first + 1;
  changes.movingBefore.push_back(0);
  for (std::size_t at = 1; at < run.frames.size(); ++at) {
    Signature change{};
    double energy = 0.0;
    for (std::size_t cell = 0; cell < kSignatureCells; ++cell) {
      change[cell] = run.frames[at][cell] - run.frames[at - 1][cell];
      energy += static_cast<double>(change[cell]) * change[cell];
    }
    changes.cells.push_back(change);
    const bool moved =
        std::sqrt(energy / static_cast<double>(kSignatureCells)) > kLeastMotion;
    changes.movingBefore.push_back(changes.movingBefore.back() +
                                   (moved ? 1 : 0));
  }
  return changes;
}

struct Score {
  double correlation = 0.0;
  FrameIndex compared = 0;
  FrameIndex moving = 0;
};

// The two videos' changes compared with the second `offset` frames ahead.
Score scoreAt(const Changes& first, const Changes& second, FrameIndex offset) {
  const auto count1 = static_cast<FrameIndex>(first.cells.size());
  const auto count2 = static_cast<FrameIndex>(second.cells.size());
  // First's change k (at frame first.first + k) meets second's change m
  // where first.first + k + offset == second.first + m.
  const FrameIndex shift = first.first + offset - second.first;
  const FrameIndex from = std::max<FrameIndex>(0, -shift);
  const FrameIndex to = std::min(count1, count2 - shift);
  Score score;
  if (to <= from) return score;
  double products = 0.0;
  double energy1 = 0.0;
  double energy2 = 0.0;
  for (FrameIndex k = from; k < to; ++k) {
    const Signature& a = first.cells[static_cast<std::size_t>(k)];
    const Signature& b = second.cells[static_cast<std::size_t>(k + shift)];
    float ab = 0.0F;
    float aa = 0.0F;
    float bb = 0.0F;
    for (std::size_t cell = 0; cell < kSignatureCells; ++cell) {
      ab += a[cell] * b[cell];
      aa += a[cell] * a[cell];
      bb += b[cell] * b[cell];
    }
    products += ab;
    energy1 += aa;
    energy2 += bb;
  }
  score.compared = to - from;
  score.moving = first.movingBefore[static_cast<std::size_t>(to)] -
                 first.movingBefore[static_cast<std::size_t>(from)];
  if (energy1 > 0.0 && energy2 > 0.0)
    score.correlation = products / std::sqrt(energy1 * energy2);
  return score;
}

// The outcome from every offset's score, in the order tried.
OffsetOutcome judge(const std::vector<Score>& scores, FrameIndex lowest) {
  OffsetOutcome outcome;
  std::optional<std::size_t> best;
  bool longEnough = false;
  for (std::size_t at = 0; at < scores.size(); ++at) {
    const Score& score = scores[at];
    if (score.compared < kFewestCompared) continue;
    longEnough = true;
    if (score.moving < kFewestMoving) continue;
    if (!best || score.correlation > scores[*best].correlation) best = at;
  }
  if (!best) {
    outcome.failure =
        longEnough ? AlignFailure::TooLittleMotion : AlignFailure::TooShort;
    return outcome;
  }
  double runnerUp = 0.0;
  for (std::size_t at = 0; at < scores.size(); ++at) {
    const auto apart =
        static_cast<FrameIndex>(at) - static_cast<FrameIndex>(*best);
    if (std::abs(apart) <= kPeakHalfWidth || scores[at].moving < kFewestMoving)
      continue;
    runnerUp = std::max(runnerUp, scores[at].correlation);
  }
  const double peak = scores[*best].correlation;
  if (peak < kLeastConfidence || peak - runnerUp < kLeastMargin) {
    outcome.failure = AlignFailure::NoClearMatch;
    return outcome;
  }
  outcome.found = OffsetFound{lowest + static_cast<FrameIndex>(*best), peak,
                              peak - runnerUp};
  return outcome;
}

}  // namespace

OffsetOutcome findOffset(const SignatureRun& first, const SignatureRun& second,
                         const OffsetSearch& search) {
  const Changes changes1 = changesOf(first);
  const Changes changes2 = changesOf(second);
  const FrameIndex most = std::max<FrameIndex>(0, search.most);
  const FrameIndex lowest = search.centre - most;
  // On the asking thread alone: even 10 s either way at 60 frames a
  // second is a few tens of milliseconds, beside the reading's seconds.
  std::vector<Score> scores;
  scores.reserve(static_cast<std::size_t>(2 * most + 1));
  for (FrameIndex at = 0; at <= 2 * most; ++at)
    scores.push_back(scoreAt(changes1, changes2, lowest + at));
  return judge(scores, lowest);
}

}  // namespace drs
