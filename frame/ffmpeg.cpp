#include "frame/ffmpeg.h"

extern "C" {
#include <libavutil/log.h>
}

namespace drs::ffmpeg {

Input openInput(const std::string& path) {
  // The console is the program's own: a damaged file would fill it with
  // the decoders' complaints, and break up the status line.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
    return nullptr;
  return Input(context);
}

}  // namespace drs::ffmpeg
