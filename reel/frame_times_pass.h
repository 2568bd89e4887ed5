#pragma once
// The pass that builds the index of one video stream's frames' times: it
// reads the file's packets alone (nothing decoded) on a thread of its own,
// at the priority of the thread that starts it, and puts every packet's
// time and key flag in order in the record it shares with the questions
// asked of the index (reel/frame_times.h), placing a time once no packet
// still to come can be stored before it, and filling in the frames a
// damaged stream lost. A function that takes the lock as its first
// parameter runs while it is held.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame_index.h"

namespace drs {

// The index as far as the pass has built it, under its mutex; the pass
// tells of every change on `changed`.
struct FrameTimesShared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::int64_t> times;  // in order
  std::vector<std::int64_t> keys;   // the key frames' times, in order
  // Every frame up to this time is in `times`.
  std::int64_t settledUpTo = std::numeric_limits<std::int64_t>::min();
  // Enough packets read to tell whether the stream times its frames.
  bool readEnough = false;
  bool untimed = false;
  // Two frames have one time: the times tell where frames stand, but do
  // not place a decoded frame.
  bool repeated = false;
  bool done = false;
  bool quitting = false;
};

// What the pass reads of one packet.
struct PacketTimes {
  std::int64_t time = 0;  // of presentation
  std::int64_t decodeTime = 0;
  std::int64_t duration = 0;
  bool key = false;
  bool corrupt = false;  // the demuxer found it damaged
};

// Where a damaged stream lost packets: the frames' times in it leave gaps
// that are frames lost, not the stream's own rate.
struct DamagedSpan {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::int64_t step = 0;  // one frame's time
};

class FrameTimesPass {
 public:
  // Starts the pass over stream `stream` of the file into `shared`, which
  // outlives it; `lengthKnown` hears the number of frames, from the pass's
  // thread, once it has read them all.
  FrameTimesPass(std::string path, int stream, FrameTimesShared& shared,
                 std::function<void(FrameIndex)> lengthKnown);
  // Stops the pass where it is, and waits for its thread.
  ~FrameTimesPass();
  FrameTimesPass(const FrameTimesPass&) = delete;
  FrameTimesPass& operator=(const FrameTimesPass&) = delete;
  FrameTimesPass(FrameTimesPass&&) = delete;
  FrameTimesPass& operator=(FrameTimesPass&&) = delete;

 private:
  using Lock = std::unique_lock<std::mutex>;

  void pass(const std::string& path, int stream);
  void finish(bool whole);
  void note(const PacketTimes& packet);
  void keepRecent(const Lock& held, std::int64_t time);
  void noteDamage(const Lock& held, const PacketTimes& packet);
  void keepRepeated(const Lock& held, std::int64_t time);
  void settle(const Lock& held);
  void fillLost(const Lock& held, const DamagedSpan& span);

  FrameTimesShared& shared_;
  // What the pass alone keeps, on its own thread, besides the index.
  // The times of the last packets read: a packet read later may still
  // come before any of them, as frames are reordered, but not before the
  // earliest.
  std::vector<std::int64_t> recent_;
  std::size_t recentNext_ = 0;
  // Damage read but not yet filled in: no time in it or after it is
  // settled before the frames lost there have their places.
  std::vector<DamagedSpan> damaged_;
  std::int64_t lastDecodeTime_;
  int sinceCorrupt_;  // packets read since the last damaged one
  std::function<void(FrameIndex)> lengthKnown_;
  // Last, so that it ends before what it uses is gone.
  std::thread thread_;
};

}  // namespace drs
