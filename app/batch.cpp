#include "app/batch.h"

#include "app/startup.h"

namespace drs {

int runBatch(const BatchRequest& request, std::ostream& console) {
  return measureBatch(request, console) ? kExitOk : kExitFailure;
}

}  // namespace drs
