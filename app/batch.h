#pragma once
// The batch mode, --metrics=FILE.csv, as the program runs it: the pairs
// measured (measure/batch.h) and the outcome as the exit status; and a
// list of such runs, --pairs=LIST.csv, or the share of it --shard=K/N
// takes.

#include <iosfwd>

#include "app/options.h"
#include "measure/batch.h"

namespace drs {

// The request of the options' two videos and file.
BatchRequest batchOf(const Options& options);

// Returns the program's exit status.
int runBatch(const BatchRequest& request, std::ostream& console);

// Each pair of the options' list that their shard takes, one after the
// other, as --metrics measures one, with the options' pairing (--offset,
// --align, --pair, each pair aligned or matched on its own). A pair that
// fails is told and the others go on; the status is success only where
// every pair of the shard is written, or where the shard has none.
int runPairList(const Options& options, std::ostream& console);

}  // namespace drs
