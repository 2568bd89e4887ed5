#include <cstdint>
#include <cstdio>

#include "frame/ffmpeg.h"
#include "reel/stream_length.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace drs {
namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kSecondsPerHour = 3600.0;
// The stream's first time is the earliest of its first packets: with
// frames reordered, the first packet need not be the first frame. Other
// streams' packets come between, up to a bound.
constexpr int kStartPackets = 16;
constexpr int kMostPacketsForStart = 256;

int firstVideoStream(const AVFormatContext& input) {
  for (unsigned index = 0; index < input.nb_streams; ++index) {
    if (input.streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      return static_cast<int>(index);
  }
  return -1;
}

// Matroska keeps each stream's end as a tag, "HH:MM:SS.fraction".
std::optional<double> taggedEnd(const AVStream& stream) {
  const AVDictionaryEntry* tag =
      av_dict_get(stream.metadata, "DURATION", nullptr, 0);
  if (tag == nullptr) return std::nullopt;
  int hours = 0;
  int minutes = 0;
  double seconds = 0.0;
  constexpr int kFields = 3;
  if (std::sscanf(tag->value, "%d:%d:%lf", &hours, &minutes, &seconds) !=
      kFields) {
    return std::nullopt;
  }
  return hours * kSecondsPerHour + minutes * kSecondsPerMinute + seconds;
}

// The stream's first time, which the tagged end counts from along with
// any offset the file's times start at.
std::optional<double> firstTime(AVFormatContext& input, int stream) {
  const ffmpeg::Packet packet(av_packet_alloc());
  if (!packet) return std::nullopt;
  std::optional<std::int64_t> earliest;
  int seen = 0;
  for (int read = 0; read < kMostPacketsForStart && seen < kStartPackets;
       ++read) {
    if (av_read_frame(&input, packet.get()) < 0) break;
    const bool ours = packet->stream_index == stream;
    const std::int64_t pts = packet->pts;
    av_packet_unref(packet.get());
    if (!ours || pts == AV_NOPTS_VALUE) continue;
    ++seen;
    if (!earliest || pts < *earliest) earliest = pts;
  }
  if (!earliest) return std::nullopt;
  return static_cast<double>(*earliest) *
         av_q2d(input.streams[stream]->time_base);
}

}  // namespace

std::optional<double> videoStreamSeconds(const std::string& path) {
  const ffmpeg::Input input = ffmpeg::openInput(path);
  if (!input) return std::nullopt;
  const int stream = firstVideoStream(*input);
  if (stream < 0) return std::nullopt;
  const std::optional<double> end = taggedEnd(*input->streams[stream]);
  if (!end) return std::nullopt;
  const std::optional<double> start = firstTime(*input, stream);
  if (!start || !(*end > *start)) return std::nullopt;
  return *end - *start;
}

}  // namespace drs
