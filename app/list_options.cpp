/*
 * Checks --pairs and --shard against the rest of the command line and writes them into the
 * options, or gives the message that refuses them. The checks run in order, so the first that
 * fails picks the message.
 */
#include "app/list_options.h"

namespace drs {
namespace {

constexpr char kBadListMessage[] =
    "invalid list of pairs: name a file, such as --pairs=pairs.csv.\n";
constexpr char kListUsageMessage[] =
    "usage: dualreelscope --pairs=LIST.csv [--shard=K/N] "
    "[--offset=N|--align[=S]] [--pair=time|matched]\n";
constexpr char kListOrMetricsMessage[] =
    "choose --metrics or --pairs: --pairs names each pair's file in its "
    "list.\n";
constexpr char kShardWithoutListMessage[] =
    "--shard=K/N takes a share of a list: give the list too, as "
    "--pairs=LIST.csv.\n";
constexpr char kBadShardMessage[] =
    "invalid shard: use --shard=K/N, the K-th of N shares from 1, such as "
    "--shard=2/8.\n";

}  // namespace

std::optional<std::string> readListOptions(
    const std::optional<std::string>& pairs,
    const std::optional<std::string>& shard, bool metricsGiven,
    Options& options) {
  if (!pairs) {
    if (shard) return kShardWithoutListMessage;
    return std::nullopt;
  }
  if (metricsGiven) return kListOrMetricsMessage;
  if (pairs->empty()) return kBadListMessage;
  // The list names the videos: a path beside it would be measured
  // against nothing.
  if (options.paths[0] || options.paths[1]) return kListUsageMessage;
  if (shard) {
    // Empty where the text is no share, which the next line refuses: "2/8" is read, "9/8" is not.
    options.shard = parseShard(*shard);
    if (!options.shard) return kBadShardMessage;
  }
  // Set last, once nothing is refused: readRun tells a list run by this field.
  options.pairsFile = pairs;
  return std::nullopt;
}

}  // namespace drs
