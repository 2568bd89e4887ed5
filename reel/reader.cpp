/*
 * Chooses the backend that opens a video and words the console line for one that fails.
 */
#include "reel/reader.h"

#include <string>

namespace drs {
namespace {

constexpr char kCaptureRefused[] =
    "the vision library's capture does not open it";

}  // namespace

std::string notOpenedLine(int videoNumber, const std::string& path,
                          const std::string& why) {
  return "[" + std::to_string(videoNumber) + "] " + path + ": " + why + "\n";
}

std::unique_ptr<Reader> openReader(const std::string& path,
                                   const ReaderOptions& options,
                                   std::string* why) {
  if (options.kind == ReaderKind::Capture) {
    std::unique_ptr<Reader> reader = openCaptureReader(path);
    // The capture gives only null on failure, so the reason is fixed here.
    if (!reader && why != nullptr) *why = kCaptureRefused;
    return reader;
  }
  // Any and Ffmpeg both come here; `why` is written even on success, so test the pointer returned.
  return openFfmpegReader(path, options, why);
}

}  // namespace drs
