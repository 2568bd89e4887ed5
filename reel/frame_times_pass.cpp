#include "reel/frame_times_pass.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "frame/ffmpeg.h"

namespace drs {
namespace {

// Packets read on past a frame before its place in time order is taken as
// settled: a frame is stored this far at the most from its place, with
// room to spare (H.264 and HEVC reorder 16 frames at the most).
constexpr std::size_t kReorderPackets = 64;
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
// Packets after a damaged one within which a jump in the decoding times
// counts as packets lost to the damage: the demuxer marks the packet it
// found damaged, and drops those it could not find at all.
constexpr int kDamageReach = 8;
// A jump of more than one and a half frames' time is a frame lost.
constexpr std::int64_t kGapNumerator = 3;
constexpr std::int64_t kGapDenominator = 2;

// Inserts in order; a packet's time is mostly the latest yet, so the place
// is looked for from the end.
bool insertInOrder(std::vector<std::int64_t>& times, std::int64_t time) {
  auto place = times.end();
  while (place != times.begin() && *(place - 1) > time) --place;
  if (place != times.begin() && *(place - 1) == time) return false;
  times.insert(place, time);
  return true;
}

// The streams as the reader numbered them. A container with a header of
// its streams (MP4, Matroska) lists them all once opened: the pass reads
// packets alone, and the probe, which decodes frames to fill in what the
// header leaves out, would take as long as the first frame itself. Where
// streams come with the packets (MPEG-TS), the probe finds them as the
// reader's did.
bool streamsKnown(AVFormatContext& input) {
  if ((input.ctx_flags & AVFMTCTX_NOHEADER) == 0) return true;
  return avformat_find_stream_info(&input, nullptr) >= 0;
}

}  // namespace

FrameTimesPass::FrameTimesPass(std::string path, int stream,
                               FrameTimesShared& shared,
                               std::function<void(FrameIndex)> lengthKnown)
    : shared_(shared),
      lastDecodeTime_(AV_NOPTS_VALUE),
      sinceCorrupt_(kDamageReach),
      lengthKnown_(std::move(lengthKnown)) {
  recent_.reserve(kReorderPackets);
  thread_ = std::thread(
      [this, path = std::move(path), stream] { pass(path, stream); });
}

FrameTimesPass::~FrameTimesPass() {
  {
    const Lock lock(shared_.mutex);
    shared_.quitting = true;
  }
  thread_.join();
}

void FrameTimesPass::pass(const std::string& path, int stream) {
  const ffmpeg::Input input = ffmpeg::openInput(path);
  const ffmpeg::Packet packet(av_packet_alloc());
  bool whole = false;
  if (input && packet && streamsKnown(*input) &&
      stream < static_cast<int>(input->nb_streams)) {
    // Only this stream's packets are read in full.
    for (unsigned other = 0; other < input->nb_streams; ++other) {
      if (static_cast<int>(other) != stream)
        input->streams[other]->discard = AVDISCARD_ALL;
    }
    whole = true;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      const bool ours = packet->stream_index == stream &&
                        (packet->flags & AV_PKT_FLAG_DISCARD) == 0;
      const PacketTimes read{packet->pts, packet->dts, packet->duration,
                             (packet->flags & AV_PKT_FLAG_KEY) != 0,
                             (packet->flags & AV_PKT_FLAG_CORRUPT) != 0};
      av_packet_unref(packet.get());
      if (ours) note(read);
      const Lock lock(shared_.mutex);
      if (shared_.quitting || shared_.untimed) {
        whole = false;
        break;
      }
    }
  }
  finish(whole);
}

// The pass is through, `whole` where it read every packet of a stream
// that times its frames: every time is settled, and the length told.
void FrameTimesPass::finish(bool whole) {
  FrameIndex length = 0;
  {
    const Lock lock(shared_.mutex);
    shared_.untimed = shared_.untimed || !whole;
    for (const DamagedSpan& span : damaged_) fillLost(lock, span);
    damaged_.clear();
    shared_.done = true;
    shared_.settledUpTo = kLatest;
    length = static_cast<FrameIndex>(shared_.times.size());
  }
  shared_.changed.notify_all();
  if (whole && lengthKnown_) lengthKnown_(length);
}

void FrameTimesPass::note(const PacketTimes& packet) {
  {
    const Lock lock(shared_.mutex);
    const std::int64_t time = packet.time;
    if (time == AV_NOPTS_VALUE) {
      shared_.untimed = true;
    } else {
      if (!insertInOrder(shared_.times, time)) keepRepeated(lock, time);
      if (packet.key) insertInOrder(shared_.keys, time);
      keepRecent(lock, time);
      noteDamage(lock, packet);
      settle(lock);
    }
  }
  shared_.changed.notify_all();
}

void FrameTimesPass::keepRecent(const Lock& /*held*/, std::int64_t time) {
  if (recent_.size() < kReorderPackets) {
    recent_.push_back(time);
  } else {
    recent_[recentNext_] = time;
    recentNext_ = (recentNext_ + 1) % kReorderPackets;
  }
  shared_.readEnough = recent_.size() == kReorderPackets;
}

// A time that another frame has already (a filter's rounding gives two
// frames one time): the frames cannot be placed by their times, and are
// counted as they decode, but the times still tell where each frame
// stands, the two side by side.
void FrameTimesPass::keepRepeated(const Lock& /*held*/, std::int64_t time) {
  shared_.repeated = true;
  std::vector<std::int64_t>& times = shared_.times;
  times.insert(std::upper_bound(times.begin(), times.end(), time), time);
}

// A jump in the decoding times right after a damaged packet: the packets
// between were lost with the damage, and the frames they held, wherever
// they stand in time, lie within reordering's reach of it.
void FrameTimesPass::noteDamage(const Lock& /*held*/,
                                const PacketTimes& packet) {
  const std::int64_t last = lastDecodeTime_;
  lastDecodeTime_ = packet.decodeTime;
  if (packet.corrupt) {
    sinceCorrupt_ = 0;
    return;
  }
  if (sinceCorrupt_ >= kDamageReach) return;
  ++sinceCorrupt_;
  const std::int64_t step = packet.duration;
  if (step <= 0 || last == AV_NOPTS_VALUE ||
      packet.decodeTime == AV_NOPTS_VALUE ||
      (packet.decodeTime - last) * kGapDenominator <= step * kGapNumerator)
    return;
  const auto reach = static_cast<std::int64_t>(kReorderPackets) * step;
  damaged_.push_back({last - reach, packet.time + reach, step});
}

void FrameTimesPass::settle(const Lock& held) {
  if (recent_.size() < kReorderPackets) return;
  const std::int64_t earliest =
      *std::min_element(recent_.begin(), recent_.end());
  while (!damaged_.empty() && earliest > damaged_.front().to) {
    fillLost(held, damaged_.front());
    damaged_.erase(damaged_.begin());
  }
  shared_.settledUpTo = damaged_.empty()
                            ? earliest
                            : std::min(earliest, damaged_.front().from - 1);
}

// Each gap in the times across a damaged span is frames lost there, each
// given the time it would have had: their places stay theirs.
void FrameTimesPass::fillLost(const Lock& /*held*/, const DamagedSpan& span) {
  const std::vector<std::int64_t>& times = shared_.times;
  std::vector<std::int64_t> lost;
  for (std::size_t at = 1; at < times.size(); ++at) {
    const std::int64_t before = times[at - 1];
    const std::int64_t after = times[at];
    if (before < span.from || after > span.to) continue;
    if ((after - before) * kGapDenominator <= span.step * kGapNumerator)
      continue;
    for (std::int64_t time = before + span.step;
         (after - time) * kGapDenominator > span.step; time += span.step)
      lost.push_back(time);
  }
  for (const std::int64_t time : lost) insertInOrder(shared_.times, time);
}

}  // namespace drs
