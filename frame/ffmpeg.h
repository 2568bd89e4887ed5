#pragma once
// FFmpeg's objects, each owned by a handle that frees it as FFmpeg asks.

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace drs::ffmpeg {

struct CloseInput {
  void operator()(AVFormatContext* context) const {
    avformat_close_input(&context);
  }
};
struct FreeCodec {
  void operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
  }
};
struct FreePacket {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeFrame {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreeScaler {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using Input = std::unique_ptr<AVFormatContext, CloseInput>;
using Codec = std::unique_ptr<AVCodecContext, FreeCodec>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;
using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Scaler = std::unique_ptr<SwsContext, FreeScaler>;

// The file opened by its demuxer, its streams not yet probed; nothing
// where no demuxer takes it, with FFmpeg's reason in `why` where given.
// FFmpeg's own messages stay off the console.
Input openInput(const std::string& path, std::string* why = nullptr);

// FFmpeg's words for one of its error codes, as its tools print them.
std::string errorText(int code);

// Memory handed to FFmpeg as a buffer that nobody frees: its owner keeps
// it.
void noFree(void* opaque, std::uint8_t* data);

// Gives `picture` the size and type, with the room around its rows that
// the scaler takes and writes whole blocks of samples in, past the end of
// a row and past the last row, as FFmpeg's own frames leave room for;
// kept as it is where it has them already.
void makeScalerRoom(cv::Mat& picture, cv::Size size, int type);

}  // namespace drs::ffmpeg
