#pragma once
// How far a long wait has come (indexing, aligning, measuring), for the
// label in the window and the bar on a terminal.

#include <functional>
#include <string>

namespace drs {

struct Progress {
  std::string task;  // "Aligning", "Measuring", "Indexing"
  // From 0 to 1; below 0 where how far is not known.
  double fraction = -1.0;
};

using ProgressReport = std::function<void(const Progress&)>;

// The words of the label: "Aligning... 40 %", without the share where it
// is not known.
std::string progressText(const Progress& progress);
// The bar that every long wait draws on a terminal, over the last one:
// "\r[################........................]  40%"; nothing where
// how far is not known.
std::string progressBar(const Progress& progress);

}  // namespace drs
