#include "player/status.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "platform/clock.h"
#include "player/pacing.h"

namespace drs {
namespace {

constexpr double kPercent = 100.0;
constexpr std::size_t kLineCapacity = 128;  // longer than any status line

double percentOf(double framePosition, double frameCount) {
  if (!(frameCount > 0.0) || !std::isfinite(frameCount)) return 0.0;
  if (!(framePosition > 0.0) || !std::isfinite(framePosition)) return 0.0;
  return std::min(kPercent, framePosition / frameCount * kPercent);
}

// The first video's length as far as it is known: where its end was
// reached, where that is; else what the file tells, but never short of
// the frames already found (files miscount, streams tell nothing).
double lengthOf(const Reel& reel) {
  const ReelCounters counters = reel.counters();
  if (counters.length >= 0) return static_cast<double>(counters.length);
  const double told = reel.frameCount();
  const auto found = static_cast<double>(counters.reach);
  if (!(told > 0.0) || !std::isfinite(told)) return found;
  return std::max(told, found);
}

double rateOf(double intervalMs) {
  if (!(intervalMs > 0.0) || !std::isfinite(intervalMs)) return 0.0;
  return kMsPerSecond / intervalMs;
}

}  // namespace

std::string formatStatus(double framePosition, double frameCount,
                         double intervalMs) {
  const auto percent = static_cast<float>(percentOf(framePosition, frameCount));
  const auto rate = static_cast<float>(rateOf(intervalMs));
  std::array<char, kLineCapacity> line{};
  std::snprintf(line.data(), line.size(), "\rpercent: %03.2f%%  fps: %f",
                static_cast<double>(percent), static_cast<double>(rate));
  return line.data();
}

void printStatus(PlayerState& state) {
  const double now = state.clock.now();
  const double intervalMs =
      ticksToMs(state.clock, now - state.pacing.lastStatusTick);
  state.pacing.lastStatusTick = now;
  std::ostream& out = state.console != nullptr ? *state.console : std::cout;
  // The first video stands one past the frame wanted on screen, as its
  // reader would after reading it.
  out << formatStatus(static_cast<double>(state.intent.want[0] + 1),
                      lengthOf(state.videos[0].reel), intervalMs)
      << std::flush;
}

}  // namespace drs
