// Where the module is linked in (Windows, and systems without the
// dynamic loader's calls): its calls are at hand.

#include "platform/codecs.h"

namespace drs {

const LibraryCodecs* libraryCodecs() { return dualreelscopeLibraryCodecs(); }

}  // namespace drs
