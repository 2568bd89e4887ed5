/*
 * Turns a Progress into a label or a terminal bar; both cut a share above 1 down to 1 and take a
 * negative or NaN one as unknown.
 */
#include "platform/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace drs {
namespace {

constexpr int kBarColumns = 40;  // leaves room on a terminal 80 wide
constexpr double kPercent = 100.0;

}  // namespace

std::string progressText(const Progress& progress) {
  std::string text = progress.task + "...";
  if (!(progress.fraction >= 0.0)) return text;
  char percent[16];
  std::snprintf(percent, sizeof percent, " %.0f %%",
                std::min(1.0, progress.fraction) * kPercent);
  return text + percent;
}

std::string progressBar(const Progress& progress) {
  if (!(progress.fraction >= 0.0)) return {};
  const double share = std::min(1.0, progress.fraction);
  // Cut down, not rounded: 0.99 fills 39 of the 40 columns.
  const auto filled = static_cast<int>(share * kBarColumns);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarColumns, '.');
  char percent[16];
  // Padded to three places, so each bar fully covers the last.
  std::snprintf(percent, sizeof percent, "%3.0f", share * kPercent);
  return "\r[" + bar + "] " + percent + "%";
}

}  // namespace drs
