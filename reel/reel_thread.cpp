// A reel's thread: it opens the video itself, below the loop, decodes
// its first frame, and then serves the reel's tasks until it quits.

#include <algorithm>

#include "platform/platform.h"
#include "reel/reel_shared.h"

namespace drs {
namespace {

using Lock = ReelLock;
using Shared = ReelShared;
using Decoder = ReelDecoder;

}  // namespace

bool decodeSafely(Shared& s, const std::function<void()>& decode) {
  try {
    decode();
    return true;
  } catch (...) {
    const Lock lock(s.mutex);
    s.failure = std::current_exception();
    s.length = 0;
    s.resting = true;
    s.changed.notify_all();
    return false;
  }
}

namespace {

void serve(Shared& s, Decoder& d) {
  Lock lock(s.mutex);
  for (;;) {
    std::optional<Task> task;
    s.changed.wait(lock, [&] {
      if (s.quitting) return true;
      task = nextTask(lock, s);
      const bool wasResting = s.resting;
      s.resting = !task;
      if (s.resting && !wasResting) s.changed.notify_all();
      return task.has_value();
    });
    if (s.quitting) return;
    lock.unlock();
    if (!decodeSafely(s, [&] { runTask(s, d, *task); })) return;
    lock.lock();
  }
}

// The thread's first work: the first frame, which the first pass shows,
// whose size the videos' shares of memory go by, and whose time every
// seek is checked by. False where nothing more can be decoded.
bool takeFirstFrame(Shared& s, Decoder& d) {
  Outcome outcome = Outcome::Ended;
  const bool safe = decodeSafely(s, [&] { outcome = decodeOne(s, d); });
  const Lock lock(s.mutex);
  const StoredFrame* first = s.store.find(0);
  if (safe && outcome == Outcome::Decoded && first != nullptr) {
    s.firstTimeMs = first->timeMs;
    s.firstSize = first->picture.size();
    s.firstBytes = first->picture.bytes();
  }
  s.firstTried = true;
  s.changed.notify_all();
  return safe;
}

// The file has told every frame's time: the video's length is known
// before decoding reaches its end.
void learnLength(Shared& s, FrameIndex length) {
  {
    const Lock lock(s.mutex);
    s.frameCount = static_cast<double>(length);
    s.lengthLearned = true;
    s.length = std::min(s.length, length);
  }
  s.changed.notify_all();
}

// Opens the video and tells what it is, or that it did not open.
bool openVideo(Shared& s, Decoder& d) {
  ReaderOptions options;
  options.kind = d.kind;
  options.decoderThreads = decoderThreadsPerVideo();
  options.lengthKnown = [&s](FrameIndex length) { learnLength(s, length); };
  std::string why;
  d.reader = openReader(d.path, options, &why);
  const bool opened = d.reader != nullptr;
  const double framesPerSecond = opened ? d.reader->framesPerSecond() : 0.0;
  const double frameCount = opened ? d.reader->frameCount() : 0.0;
  const Lock lock(s.mutex);
  s.framesPerSecond = framesPerSecond;
  if (!s.lengthLearned) s.frameCount = frameCount;
  if (opened) {
    s.times = d.reader->times();
    s.framesInFlight = d.reader->framesInFlight();
    s.store.setFramesInFlight(static_cast<std::size_t>(s.framesInFlight));
  }
  s.openedOk = opened;
  if (!opened) s.openError = why;
  s.openTried = true;
  s.changed.notify_all();
  return opened;
}

}  // namespace

// It opens the video itself, below the loop, so that the decoder's own
// threads, which the opening starts, give way to the loop as it does.
void runReel(Shared& s, Decoder& d) {
  giveWayToTheLoop();
  if (openVideo(s, d) && takeFirstFrame(s, d)) serve(s, d);
}

}  // namespace drs
