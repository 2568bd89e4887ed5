#include "measure/matching.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace drs {
namespace {

// How far the pairs may wander from the offset's, in frames: the drops
// and repeats found add up to at most this many either way.
constexpr FrameIndex kBand = 24;
constexpr FrameIndex kBandWidth = 2 * kBand + 1;
// Frames of one video passed over at once, at the most.
constexpr FrameIndex kMostSkipped = 3;
// What a frame passed over costs, in the steps between neighbouring
// frames of the first video (their median distance): twice that makes a
// drop or a repeat found once the pairs beside it are a few frames wrong
// in a row, however little the picture moves from frame to frame.
constexpr double kSkipInSteps = 2.0;
// Within these bounds: a still video's steps are nothing, and more than a
// good pair's mismatch must be paid to pass a frame; and as much as a
// wrong pair's is always enough.
constexpr double kLeastSkipCost = 1e-3;
constexpr double kMostSkipCost = 0.2;
// A frame repeats its neighbour where it is this much closer to it than
// to its other neighbour.
constexpr double kRepeatShare = 0.25;
// Pictures closer than this are the same, even beside a still neighbour.
constexpr double kSameDistance = 1e-4;
constexpr std::int8_t kStart = std::numeric_limits<std::int8_t>::max();
constexpr double kNowhere = std::numeric_limits<double>::infinity();

// Each signature less its mean, scaled to a length of one: a brighter or
// fuller-range encode gives the same cells.
std::vector<Signature> normalised(const SignatureRun& run) {
  std::vector<Signature> cells = run.frames;
  for (Signature& signature : cells) {
    double mean = 0.0;
    for (const float cell : signature) mean += cell;
    mean /= static_cast<double>(kSignatureCells);
    double energy = 0.0;
    for (float& cell : signature) {
      cell = static_cast<float>(cell - mean);
      energy += static_cast<double>(cell) * cell;
    }
    const double length = std::sqrt(energy);
    for (float& cell : signature)
      cell = length > 0.0 ? static_cast<float>(cell / length) : 0.0F;
  }
  return cells;
}

// 0 for the same picture, 1 for unrelated ones, 2 for opposites.
double distance(const Signature& a, const Signature& b) {
  float product = 0.0F;
  for (std::size_t cell = 0; cell < kSignatureCells; ++cell)
    product += a[cell] * b[cell];
  return 1.0 - static_cast<double>(product);
}

// The median distance between neighbouring frames: how far the picture
// moves in a step.
double medianStep(const std::vector<Signature>& cells) {
  std::vector<double> steps;
  for (std::size_t at = 1; at < cells.size(); ++at)
    steps.push_back(distance(cells[at - 1], cells[at]));
  if (steps.empty()) return 0.0;
  const auto middle =
      steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

double skipCostOf(const std::vector<Signature>& cells) {
  return std::clamp(kSkipInSteps * medianStep(cells), kLeastSkipCost,
                    kMostSkipCost);
}

struct Grid {
  const std::vector<Signature>& first;
  const std::vector<Signature>& second;
  FrameIndex offset;
  FrameIndex columns;  // of the first's frames, from `from`
  FrameIndex from;
  double skipCost;
  std::vector<double> cost;
  std::vector<std::int8_t> move;  // >0: first's frames passed, <0: second's

  [[nodiscard]] FrameIndex secondAt(FrameIndex k, FrameIndex band) const {
    return k + offset + band - kBand;
  }
  [[nodiscard]] std::size_t at(FrameIndex k, FrameIndex band) const {
    return static_cast<std::size_t>((k - from) * kBandWidth + band);
  }
  [[nodiscard]] bool inside(FrameIndex k, FrameIndex band) const {
    const FrameIndex j = secondAt(k, band);
    return k >= from && k < from + columns && band >= 0 && band < kBandWidth &&
           j >= 0 && j < static_cast<FrameIndex>(second.size());
  }
};

// The cheapest way into (k, band): a pair on from the pair before, or
// with frames of either video passed over between.
void fillState(Grid& grid, FrameIndex k, FrameIndex band) {
  const std::size_t here = grid.at(k, band);
  if (!grid.inside(k, band)) return;
  const double pair =
      distance(grid.first[static_cast<std::size_t>(k)],
               grid.second[static_cast<std::size_t>(grid.secondAt(k, band))]);
  // A path may start off the offset, or a few frames in, at their cost.
  double best = static_cast<double>(std::abs(band - kBand) + (k - grid.from)) *
                grid.skipCost;
  std::int8_t move = kStart;
  for (FrameIndex skipped = 0; skipped <= kMostSkipped; ++skipped) {
    // First's frames passed over: from (k - 1 - skipped, band + skipped);
    // second's: from (k - 1, band - skipped).
    for (const FrameIndex sign : {FrameIndex{1}, FrameIndex{-1}}) {
      if (skipped == 0 && sign < 0) continue;
      const FrameIndex fromK = sign > 0 ? k - 1 - skipped : k - 1;
      const FrameIndex fromBand = band + sign * skipped;
      if (!grid.inside(fromK, fromBand)) continue;
      const double cost = grid.cost[grid.at(fromK, fromBand)] +
                          static_cast<double>(skipped) * grid.skipCost;
      if (cost < best) {
        best = cost;
        move = static_cast<std::int8_t>(sign * skipped);
      }
    }
  }
  grid.cost[here] = best + pair;
  grid.move[here] = move;
}

// Whether frame `at` of a video shows the picture of `neighbour`, beside
// its other neighbour `other` (which may lie outside the video).
bool shows(const std::vector<Signature>& video, FrameIndex at,
           FrameIndex neighbour, FrameIndex other) {
  const auto size = static_cast<FrameIndex>(video.size());
  if (neighbour < 0 || neighbour >= size) return false;
  const auto& here = video[static_cast<std::size_t>(at)];
  const double near =
      distance(here, video[static_cast<std::size_t>(neighbour)]);
  const double far =
      other >= 0 && other < size
          ? distance(here, video[static_cast<std::size_t>(other)])
          : 1.0;
  return near <= kRepeatShare * far + kSameDistance;
}

struct Step {
  FrameIndex first;
  FrameIndex second;
};

std::vector<Step> cheapestPath(const Grid& grid) {
  const FrameIndex last = grid.from + grid.columns - 1;
  FrameIndex band = -1;
  for (FrameIndex b = 0; b < kBandWidth; ++b) {
    if (!grid.inside(last, b)) continue;
    if (band < 0 ||
        grid.cost[grid.at(last, b)] < grid.cost[grid.at(last, band)])
      band = b;
  }
  std::vector<Step> path;
  FrameIndex k = last;
  while (band >= 0 && grid.cost[grid.at(k, band)] < kNowhere) {
    path.push_back({k, grid.secondAt(k, band)});
    const std::int8_t move = grid.move[grid.at(k, band)];
    if (move == kStart) break;
    k -= 1 + std::max<FrameIndex>(0, move);
    band += move;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

void passedFirst(const Grid& grid, const Step& before, const Step& after,
                 MatchMap& map) {
  for (FrameIndex f = before.first + 1; f < after.first; ++f) {
    auto& paired = map.secondOfFirst[static_cast<std::size_t>(f)];
    if (shows(grid.first, f, f - 1, f + 1)) {
      paired = map.secondOfFirst[static_cast<std::size_t>(f - 1)];
      map.events.push_back({0, MatchEventKind::Repeated, f, f});
    } else if (f + 1 == after.first && shows(grid.first, f, f + 1, f - 1)) {
      paired = after.second;
      map.events.push_back({0, MatchEventKind::Repeated, f + 1, f + 1});
    } else {
      map.events.push_back({1, MatchEventKind::Dropped, f, f});
    }
  }
}

void passedSecond(const Grid& grid, const Step& before, const Step& after,
                  MatchMap& map) {
  for (FrameIndex g = before.second + 1; g < after.second; ++g) {
    if (shows(grid.second, g, g - 1, g + 1)) {
      map.events.push_back({1, MatchEventKind::Repeated, g, before.first});
    } else if (g + 1 == after.second && shows(grid.second, g, g + 1, g - 1)) {
      map.events.push_back({1, MatchEventKind::Repeated, g + 1, after.first});
    } else {
      map.events.push_back({0, MatchEventKind::Dropped, g, after.first});
    }
  }
}

}  // namespace

MatchMap matchFrames(const SignatureRun& first, const SignatureRun& second,
                     FrameIndex offset) {
  const std::vector<Signature> cells1 = normalised(first);
  const std::vector<Signature> cells2 = normalised(second);
  const auto count1 = static_cast<FrameIndex>(cells1.size());
  const auto count2 = static_cast<FrameIndex>(cells2.size());
  MatchMap map;
  map.secondOfFirst.assign(cells1.size(), kIndexUnknown);
  const FrameIndex from = std::max<FrameIndex>(0, -offset);
  const FrameIndex columns = std::min(count1, count2 - offset) - from;
  if (columns <= 0) return map;
  Grid grid{cells1, cells2, offset, columns, from, skipCostOf(cells1), {}, {}};
  grid.cost.assign(static_cast<std::size_t>(columns * kBandWidth), kNowhere);
  grid.move.assign(grid.cost.size(), kStart);
  for (FrameIndex k = from; k < from + columns; ++k) {
    for (FrameIndex band = 0; band < kBandWidth; ++band)
      fillState(grid, k, band);
  }
  const std::vector<Step> path = cheapestPath(grid);
  for (std::size_t at = 0; at < path.size(); ++at) {
    map.secondOfFirst[static_cast<std::size_t>(path[at].first)] =
        path[at].second;
    if (at > 0) {
      passedFirst(grid, path[at - 1], path[at], map);
      passedSecond(grid, path[at - 1], path[at], map);
    }
  }
  // After the path, the first's frames go on with the second's in turn.
  if (!path.empty()) {
    for (FrameIndex k = path.back().first + 1; k < count1; ++k) {
      const FrameIndex j = path.back().second + (k - path.back().first);
      if (j < count2) map.secondOfFirst[static_cast<std::size_t>(k)] = j;
    }
  }
  std::stable_sort(
      map.events.begin(), map.events.end(),
      [](const MatchEvent& a, const MatchEvent& b) { return a.pair < b.pair; });
  return map;
}

}  // namespace drs
