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
// 1.1 GiB there freed and not given back, 1.3 GiB above the budget. The
// pools are our own too (see PagePool).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace drs {

// Buffers of one size, each pages of its own, handed out again as they
// come back while the pool serves. FFmpeg's own pools keep every buffer
// that comes back until the last one out has: a pool replaced while the
// store held its frames (a rewind opens the decoder anew) kept each
// dropped frame's memory beside the new pool's, a whole store's worth
// above the budget (1080p+720p: 1.7 GiB against 1 GiB). Retired, this
// one gives each buffer back to the system as it comes back.
class PagePool : public std::enable_shared_from_this<PagePool> {
 public:
  // Buffers handed out between two looks at those kept: as many as stayed
  // kept all along are given back. A rewind's frames held on screen and
  // in the composers beside a full store left a few more pictures out at
  // once, each rewind some more (2160p: 6 kept for good after three, 71
  // MiB); handed out again within the span, none is given back.
  static constexpr std::size_t kGetsPerLook = 64;

  static std::shared_ptr<PagePool> make(std::size_t bytes);
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;
  ~PagePool();

  // A buffer of the pool's size, one that came back where there is one;
  // null where the system gives no pages.
  AVBufferRef* get();
  // Gives back the buffers kept, and from now on each that comes back.
  void retire();
  // The pages mapped for its buffers, out and kept.
  [[nodiscard]] std::size_t mappedBytes() const;

 private:
  explicit PagePool(std::size_t bytes) : bytes_(bytes) {}
  static void comeBack(void* opaque, std::uint8_t* data);
  // Under the lock: the next buffer kept, null where none is, and those
  // kept through a whole span moved into `unused`.
  std::uint8_t* takeKept(std::vector<std::uint8_t*>& unused);
  void keepOrGiveBack(std::uint8_t* data);

  const std::size_t bytes_;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t*> kept_;
  std::size_t out_ = 0;
  bool retired_ = false;
  std::size_t gets_ = 0;       // since the last look
  std::size_t leastKept_ = 0;  // since the last look
};

class DecoderBuffers {
 public:
  DecoderBuffers() = default;
  DecoderBuffers(const DecoderBuffers&) = delete;
  DecoderBuffers& operator=(const DecoderBuffers&) = delete;
  ~DecoderBuffers();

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
  static constexpr int kPlanes = 4;
  using Pool = std::shared_ptr<PagePool>;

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
// which must outlive the codec. A codec that takes the place of another
// on the same stream is given the other's pool, `earlier`: the frames
// still held from it give their memory to its pictures as they are
// dropped, with none of it new to the process.
std::shared_ptr<DecoderBuffers> giveBuffers(
    AVCodecContext& codec, std::shared_ptr<DecoderBuffers> earlier = nullptr);

}  // namespace drs
