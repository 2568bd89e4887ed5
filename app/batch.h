#pragma once
// The batch mode, --metrics=FILE.csv, as the program runs it: the pairs
// measured (measure/batch.h) and the outcome as the exit status.

#include <iosfwd>

#include "measure/batch.h"

namespace drs {

// Returns the program's exit status.
int runBatch(const BatchRequest& request, std::ostream& console);

}  // namespace drs
