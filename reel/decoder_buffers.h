#pragma once
// The memory a decoder writes its pictures into, from pools of our own.
//
// FFmpeg's own pools clear every buffer they make. Its frame threads get
// their buffers one after the other, each waiting for the one before to
// have its picture, so while the store fills, and every frame decoded
// takes memory new to the process, that clearing (and the system's first
// touch of each page under it) runs on one thread at a time: 22 ms a frame
// for 2160p in 10 bits here, which held a 2160p60 HEVC pair to 30-45 pairs
// a second. Left uncleared, a page is first touched by the decoder's
// threads that write the picture, side by side. A buffer that comes back
// to the pool holds an earlier picture, as FFmpeg's pools hand it out too.
// Each buffer is pages of its own from the system (see takePages): from
// the allocator's heaps, the step benchmark's 2160p process held up to
// 1.1 GiB there freed and not given back, 1.3 GiB above the budget.

#include <array>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace drs {

class DecoderBuffers {
 public:
  DecoderBuffers() = default;
  DecoderBuffers(const DecoderBuffers&) = delete;
  DecoderBuffers& operator=(const DecoderBuffers&) = delete;
  ~DecoderBuffers() = default;

  // Gives the codec its buffers from here, before it is opened; this must
  // outlive the codec. Pictures still held elsewhere keep their memory.
  void serve(AVCodecContext& codec);
  // Called on receiving a frame from the codec: orders what its frame
  // threads did in here before it with what the receiver does next, for
  // ThreadSanitizer, which does not see the decoder's own atomics that
  // hand the frame over (a library built without it) and took the pages
  // mapped for the picture for a race with every read of it.
  void received();

 private:
  struct FreePool {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
  };
  using Pool = std::unique_ptr<AVBufferPool, FreePool>;
  static constexpr int kPlanes = 4;

  static int getBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
  int fill(AVCodecContext& codec, AVFrame& frame);
  bool fitPools(AVCodecContext& codec, const AVFrame& frame);

  std::mutex mutex_;  // the decoder's frame threads ask at once
  int format_ = AV_PIX_FMT_NONE;
  int width_ = 0;
  int height_ = 0;
  std::array<Pool, kPlanes> pools_;
  std::array<int, kPlanes> linesizes_{};
};

// Gives the codec, before it is opened, the memory of its pictures, asked
// for by its frame threads themselves: pictures coded on their own get
// FFmpeg's buffers cleared (a damaged part of one then shows black, the
// same on every decode), the others buffers from a pool, returned here,
// which must outlive the codec.
std::unique_ptr<DecoderBuffers> giveBuffers(AVCodecContext& codec);

}  // namespace drs
