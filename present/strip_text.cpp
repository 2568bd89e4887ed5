/*
 * Works out what the strip says without drawing it: the ticks of its time axis, the columns of its
 * marks, its legend and the readout of one pair. Ticks and marks both get their columns from
 * stripColumn, so they line up with each other. Marks go through stripMarks first, as the legend
 * reads their kinds in the form it returns. No state is kept between calls.
 */
#include "present/strip_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "present/number.h"
#include "present/strip.h"

namespace drs {
namespace {

// Room for a label such as "1:30:00" and the air around it.
constexpr int kColumnsBetweenTicks = 80;
// Steps of the axis that a reader counts in: seconds, minutes, hours.
constexpr std::array<int, 16> kTickSeconds = {
    1,   2,   5,   10,   15,   30,   60,    120,
    300, 600, 900, 1800, 3600, 7200, 18000, 36000};
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;

// 90 seconds read "1:30" and 5400 read "1:30:00"; without minutes, 45 read "45 s".
std::string tickLabel(int seconds, bool withMinutes) {
  if (!withMinutes) return std::to_string(seconds) + " s";
  const int hours = seconds / kSecondsPerHour;
  const int minutes = seconds / kSecondsPerMinute % kSecondsPerMinute;
  const int rest = seconds % kSecondsPerMinute;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", minutes, rest);
  }
  return text;
}

// The colours named here must match those that drawMarks paints.
const char* markWords(StripMarkKind kind) {
  switch (kind) {
    case StripMarkKind::Dropped:
      return "dropped (red)";
    case StripMarkKind::Repeated:
      return "repeated (blue)";
    case StripMarkKind::Damaged:
      return "damaged (magenta)";
  }
  return "";
}

}  // namespace

std::vector<AxisTick> axisTicks(FrameIndex pairs, double framesPerSecond,
                                int width) {
  std::vector<AxisTick> ticks;
  // Written as a negation so that a rate that is not a number is refused too.
  if (pairs <= 0 || width <= 0 || !(framesPerSecond > 0.0) ||
      !std::isfinite(framesPerSecond))
    return ticks;
  const double seconds = static_cast<double>(pairs) / framesPerSecond;
  const double columnsPerSecond = width / seconds;
  // The longest step stands where even it leaves less than the wanted room between ticks.
  int step = kTickSeconds.back();
  for (const int candidate : kTickSeconds) {
    // The first step with room enough wins: 9000 pairs at 25 per second last 360 seconds, so 720
    // columns give 2 per second; 30 seconds take only 60 columns, 60 take 120, so the step is a
    // minute.
    if (candidate * columnsPerSecond >= kColumnsBetweenTicks) {
      step = candidate;
      break;
    }
  }
  // Decided by the whole length, so that all labels of an axis share one style, from "0:00" on.
  const bool withMinutes = seconds >= kSecondsPerMinute;
  for (int at = 0; at < seconds; at += step) {
    const auto pair =
        static_cast<FrameIndex>(std::llround(at * framesPerSecond));
    // Rounding can reach past the last pair: 30 pairs at 29.97 per second last just over a second,
    // and the tick at 1 second rounds to pair 30.
    if (pair >= pairs) break;
    ticks.push_back(
        {stripColumn(pair, pairs, width), tickLabel(at, withMinutes)});
  }
  return ticks;
}

// The time of the first pair the column shows: column 2 of 400, for 1000 pairs at 25 per second,
// is pair 5, at 0.2 seconds.
double columnSeconds(int column, FrameIndex pairs, int width,
                     double framesPerSecond) {
  if (!(framesPerSecond > 0.0)) return 0.0;
  return static_cast<double>(stripPair(column, pairs, width)) / framesPerSecond;
}

std::vector<StripMark> stripMarks(const std::vector<PairMark>& marks,
                                  FrameIndex pairs, int width) {
  // The set keeps one mark per column and kind, however many pairs share the column, and orders
  // them by column; different kinds in a column all stay.
  std::set<std::pair<int, StripMarkKind>> placed;
  for (const PairMark& mark : marks) {
    // stripColumn would move such a pair to an edge column and mark the wrong place.
    if (mark.pair < 0 || mark.pair >= pairs) continue;
    placed.insert({stripColumn(mark.pair, pairs, width), mark.kind});
  }
  std::vector<StripMark> columns;
  columns.reserve(placed.size());
  for (const auto& [column, kind] : placed) columns.push_back({column, kind});
  return columns;
}

std::string stripLegend(const LegendFacts& facts) {
  std::string legend = "PSNR-Y";
  if (facts.scale) {
    legend += formatNumber(" %.0f", facts.scale->low) +
              formatNumber(" to %.0f dB", facts.scale->high);
    if (facts.measuring) legend += ", measuring...";
  } else {
    legend += facts.measuring ? ": measuring..." : ": no figures yet";
  }
  // Names only the kinds present, once each and in this fixed order, whatever the order of the
  // marks.
  for (const StripMarkKind kind :
       {StripMarkKind::Dropped, StripMarkKind::Repeated,
        StripMarkKind::Damaged}) {
    if (std::any_of(
            facts.marks.begin(), facts.marks.end(),
            [kind](const StripMark& mark) { return mark.kind == kind; }))
      legend += std::string("   ") + markWords(kind);
  }
  return legend;
}

std::string pairReadoutText(const PairReadout& readout) {
  std::string text = "pair " + std::to_string(readout.pair) + ": [1] frame " +
                     std::to_string(readout.first) + "  [2] ";
  text += readout.second == kIndexUnknown
              ? "no frame"
              : "frame " + std::to_string(readout.second);
  // Ends here without PSNR-Y, so an SSIM-Y figure is shown only beside one.
  if (!readout.psnrY) return text + "  not measured yet";
  text += "  PSNR-Y " + formatDecibels(*readout.psnrY) + " dB";
  if (readout.ssimY) text += formatNumber("  SSIM-Y %.4f", *readout.ssimY);
  return text;
}

}  // namespace drs
