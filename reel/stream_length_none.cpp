#include "reel/stream_length.h"

namespace drs {

// Built without the demuxer's own library: the container's figure stands.
std::optional<double> videoStreamSeconds(const std::string& /*path*/) {
  return std::nullopt;
}

}  // namespace drs
