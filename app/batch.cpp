#include "app/batch.h"

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/aligned_start.h"
#include "app/pair_list.h"
#include "app/startup.h"

namespace drs {
namespace {

// A pair of the list as the console names it: "pair 2 of 5 (line 3):
// a.mp4, b.mp4 -> ab.csv", its paths as the list writes them.
std::string pairNamed(const ListedPair& pair, std::size_t pairs) {
  return "pair " + std::to_string(pair.number) + " of " +
         std::to_string(pairs) + " (line " + std::to_string(pair.line) +
         "): " + pair.written[0] + ", " + pair.written[1] + " -> " +
         pair.written[2];
}

// "1 pair", "3 pairs".
std::string pairsCounted(std::size_t pairs) {
  return std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs");
}

std::string shardNamed(const Options& options, std::size_t pairs) {
  const Shard shard = options.shard.value_or(Shard{});
  return "shard " + std::to_string(shard.index) + "/" +
         std::to_string(shard.count) + " of a list of " + pairsCounted(pairs);
}

// The last line of what was told, with no end.
std::string lastLine(std::string told) {
  while (!told.empty() && (told.back() == '\n' || told.back() == ' '))
    told.pop_back();
  return told.substr(told.rfind('\n') + 1);
}

// One pair measured as --metrics measures one, its pairing found first
// where the options ask for it.
BatchOutcome measureListed(const ListedPair& pair, const Options& listOptions,
                           std::ostream& console) {
  Options options = listOptions;
  options.paths = {pair.first, pair.second};
  options.metricsFile = pair.output;
  std::ostringstream found;
  const bool paired = findPairingAtStart(options, found);
  console << found.str() << std::flush;
  if (!paired) return {false, lastLine(found.str())};
  // The player's words on a video that does not open end in a blank, not
  // a line's end: the next pair's line starts on a line of its own.
  std::ostringstream told;
  BatchOutcome outcome = measureBatch(batchOf(options), told);
  console << told.str();
  if (!told.str().empty() && told.str().back() != '\n') console << '\n';
  console << std::flush;
  return outcome;
}

}  // namespace

BatchRequest batchOf(const Options& options) {
  BatchRequest batch;
  batch.first = *options.paths[0];
  batch.second = *options.paths[1];
  batch.output = *options.metricsFile;
  batch.offset = options.offset;
  batch.pairBy = options.pairBy;
  batch.matches = options.matches;
  return batch;
}

int runBatch(const BatchRequest& request, std::ostream& console) {
  return measureBatch(request, console).written ? kExitOk : kExitFailure;
}

int runPairList(const Options& options, std::ostream& console) {
  const auto read = readPairList(*options.pairsFile);
  if (const auto* refused = std::get_if<std::string>(&read)) {
    console << *refused << std::flush;
    return kExitFailure;
  }
  const auto& pairs = std::get<std::vector<ListedPair>>(read);
  const std::vector<std::size_t> taken =
      pairsOfShard(pairs.size(), options.shard.value_or(Shard{}));
  if (taken.empty()) {
    console << "no pairs to measure: " << shardNamed(options, pairs.size())
            << ".\n"
            << std::flush;
    return kExitOk;
  }
  std::vector<std::string> failed;
  for (const std::size_t at : taken) {
    console << pairNamed(pairs[at], pairs.size()) << "\n" << std::flush;
    const BatchOutcome outcome = measureListed(pairs[at], options, console);
    if (!outcome.written)
      failed.push_back(pairNamed(pairs[at], pairs.size()) + ": " + outcome.why);
  }
  for (const std::string& pair : failed) console << "failed: " << pair << "\n";
  if (failed.empty()) {
    console << pairsCounted(taken.size()) << " measured, none failed ("
            << shardNamed(options, pairs.size()) << ").\n";
  } else {
    console << failed.size() << " of " << pairsCounted(taken.size())
            << " failed (" << shardNamed(options, pairs.size()) << ").\n";
  }
  console << std::flush;
  return failed.empty() ? kExitOk : kExitFailure;
}

}  // namespace drs
