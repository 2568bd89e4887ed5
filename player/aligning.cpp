/*
 * Runs an alignment for the o key and carries its outcome into the player's state. alignFromHere
 * starts the run in state.aligner, and keepAligning then drops it, takes its result or passes on
 * its progress. A result goes through takeOutcome, which moves the offset by the same steps as the
 * offset keys' functions.
 */
#include "player/aligning.h"

#include <iostream>

#include "player/facts.h"
#include "player/measures.h"

namespace drs {
namespace {

std::ostream& consoleOf(const PlayerState& state) {
  return state.console != nullptr ? *state.console : std::cout;
}

// The outcome shown: the offset set, the line on the labels, which are
// turned on to show it, and on the console.
void takeOutcome(PlayerState& state, const AlignResult& result) {
  std::string line = alignmentLine(result);
  if (line.empty()) return;
  consoleOf(state) << '\n' << line << std::flush;
  // The console keeps a closing line break, the label goes without it.
  if (line.back() == '\n') line.pop_back();
  state.alignedLine = line;
  state.intent.labels = true;
  if (!result.outcome.found) return;
  // moveSecond takes a change, not a target: with offset 5 and 12 found it moves by 7.
  moveSecond(state.intent, result.outcome.found->frames - state.intent.offset);
  keepPairing(state.intent, factsOf(state));
  if (state.metrics.started()) keepMeasuring(state);
}

// Two absent values count as the same, one absent beside one present does not.
bool sameProgress(const std::optional<Progress>& a,
                  const std::optional<Progress>& b) {
  if (!a || !b) return !a && !b;
  return a->task == b->task && a->fraction == b->fraction;
}

}  // namespace

void alignFromHere(PlayerState& state, KeyCommand /*command*/) {
  AlignRequest request;
  request.paths = {state.videos[0].path, state.videos[1].path};
  // A negative shown number asks about frame 0.
  request.about = std::max<FrameIndex>(0, state.videos[0].shown);
  request.offset = state.intent.offset;
  request.windowSeconds = state.alignSeconds;
  state.aligner.start(std::move(request));
  state.alignedLine.clear();
  state.progress = state.aligner.progress();
}

bool keepAligning(PlayerState& state) {
  AlignPass& pass = state.aligner;
  if (!pass.running()) return false;
  if (pass.startedAt() != state.intent.offset) {
    // The pairing changed under it: what it finds would be of another.
    pass.cancel();
    state.progress.reset();
    return true;
  }
  if (const std::optional<AlignResult> result = pass.takeResult()) {
    state.progress.reset();
    takeOutcome(state, *result);
    return true;
  }
  const std::optional<Progress> progress = pass.progress();
  // Unchanged progress asks for no new drawing.
  if (sameProgress(progress, state.progress)) return false;
  state.progress = progress;
  // Progress is seen on the labels alone, so with them off the picture stays as it is.
  return state.intent.labels;
}

bool aligning(const PlayerState& state) { return state.aligner.running(); }

}  // namespace drs
