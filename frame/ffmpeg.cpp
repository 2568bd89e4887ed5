#include "frame/ffmpeg.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace drs::ffmpeg {
namespace {

// Each row is padded to a multiple of this many samples, and a row more
// is kept below the last.
constexpr int kRowSampleMultiple = 64;
constexpr int kRowsBelow = 1;

int paddedWidth(int width) {
  return (width + kRowSampleMultiple - 1) / kRowSampleMultiple *
         kRowSampleMultiple;
}

bool hasRoomFor(const cv::Mat& picture, cv::Size size, int type) {
  if (picture.empty() || picture.size() != size || picture.type() != type)
    return false;
  const auto rowBytes =
      static_cast<std::size_t>(paddedWidth(size.width)) * picture.elemSize();
  const std::uint8_t* end =
      picture.data + picture.step * static_cast<std::size_t>(size.height);
  return picture.step >= rowBytes &&
         picture.datalimit >= end + picture.step * kRowsBelow;
}

}  // namespace

void noFree(void* /*opaque*/, std::uint8_t* /*data*/) {}

void makeScalerRoom(cv::Mat& picture, cv::Size size, int type) {
  if (hasRoomFor(picture, size, type)) return;
  const cv::Mat larger(size.height + kRowsBelow, paddedWidth(size.width), type);
  picture = larger(cv::Rect({0, 0}, size));
}

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

Input openInput(const std::string& path, std::string* why) {
  // The console is the program's own: a damaged file would fill it with
  // the decoders' complaints, and break up the status line.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* context = nullptr;
  const int opened =
      avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (opened < 0) {
    if (why != nullptr) *why = errorText(opened);
    return nullptr;
  }
  return Input(context);
}

}  // namespace drs::ffmpeg
