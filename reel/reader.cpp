/*
 * Chooses a video's reader: FFmpeg's first unless the capture is asked for, then the capture
 * unless only FFmpeg is allowed.
 */
#include "reel/reader.h"

namespace drs {

std::unique_ptr<Reader> openReader(const std::string& path,
                                   const ReaderOptions& options) {
  if (options.kind != ReaderKind::Capture) {
    if (std::unique_ptr<Reader> reader = openFfmpegReader(path, options))
      return reader;
    if (options.kind == ReaderKind::Ffmpeg) return nullptr;
  }
  return openCaptureReader(path);
}

}  // namespace drs
