#pragma once
// The options of the batch mode's list, --pairs=LIST.csv and
// --shard=K/N, as the command line gives them, read into the options.

#include <optional>
#include <string>

#include "app/options.h"

namespace drs {

// The list and the shard as written (nothing where not given), the
// videos' paths already read into `options`. The message that refuses
// them: a shard without a list, a list with --metrics or with paths of
// its own, an empty name or a shard that is not K/N.
std::optional<std::string> readListOptions(
    const std::optional<std::string>& pairs,
    const std::optional<std::string>& shard, bool metricsGiven,
    Options& options);

}  // namespace drs
