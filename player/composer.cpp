#include "player/composer.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "present/layout.h"

namespace drs {

// Three sets take turns: the one the loop holds, the one being composed,
// and one free.
constexpr int kBufferSets = 3;
constexpr int kNoSet = -1;

struct ComposerShared {
  std::mutex mutex;
  std::condition_variable changed;
  // The job: its key and frames, while one is wanted or under way.
  std::optional<PictureKey> wanted;
  Frame frame1;
  Frame frame2;
  std::optional<ComposedPicture> ready;
  int readySet = kNoSet;
  int heldSet = kNoSet;  // the set the loop took last
  cv::Mat displays[kBufferSets];
  // The composer's own, as it converts beside the loop.
  ConverterPair converters = convertersFor(coresAllowed());
  BesideThread beside;  // the second video's conversions
  bool quitting = false;
};

namespace {

using Lock = std::unique_lock<std::mutex>;

int freeSet(const ComposerShared& s) {
  for (int set = 0; set < kBufferSets; ++set) {
    if (set != s.heldSet && set != s.readySet) return set;
  }
  return kNoSet;
}

ComposedPicture compose(const PictureKey& key, const Frame& frame1,
                        const Frame& frame2, ConverterPair& converters,
                        BesideThread& beside, cv::Mat& display) {
  ComposedPicture picture;
  picture.key = key;
  composeFrames(key.how, frame1, frame2, converters, beside, display,
                picture.slot1, picture.slot2);
  picture.display = display;
  return picture;
}

void serve(ComposerShared& s) {
  Lock lock(s.mutex);
  for (;;) {
    // A job stays wanted until it is ready: only this thread serves it.
    s.changed.wait(lock, [&] { return s.quitting || s.wanted; });
    if (s.quitting) return;
    const PictureKey key = *s.wanted;
    const Frame frame1 = std::move(s.frame1);
    const Frame frame2 = std::move(s.frame2);
    const int set = freeSet(s);
    cv::Mat& display = s.displays[set];
    lock.unlock();
    ComposedPicture picture =
        compose(key, frame1, frame2, s.converters, s.beside, display);
    lock.lock();
    s.ready = std::move(picture);
    s.readySet = set;
    s.wanted.reset();
    s.changed.notify_all();
  }
}

}  // namespace

bool operator==(const PictureKey& a, const PictureKey& b) {
  return a.index1 == b.index1 && a.index2 == b.index2 && a.how == b.how;
}

Composer::Composer()
    : shared_(std::make_unique<ComposerShared>()),
      thread_([shared = shared_.get()] { serve(*shared); }) {}

Composer::~Composer() {
  {
    const Lock lock(shared_->mutex);
    shared_->quitting = true;
  }
  shared_->changed.notify_all();
  thread_.join();
}

void Composer::start(const PictureKey& key, const Frame& frame1,
                     const Frame& frame2) {
  {
    const Lock lock(shared_->mutex);
    if (shared_->wanted) return;
    if (shared_->ready && shared_->ready->key == key) return;
    // One not taken is one the loop went past: the pairs after a seek, or
    // a neighbour not stepped to.
    shared_->ready.reset();
    shared_->readySet = kNoSet;
    shared_->wanted = key;
    shared_->frame1 = frame1;
    shared_->frame2 = frame2;
  }
  shared_->changed.notify_all();
}

std::optional<ComposedPicture> Composer::take(const PictureKey& key) {
  Lock lock(shared_->mutex);
  if (shared_->wanted && *shared_->wanted == key)
    shared_->changed.wait(lock, [&] { return !shared_->wanted; });
  if (!shared_->ready || !(shared_->ready->key == key)) return std::nullopt;
  std::optional<ComposedPicture> picture = std::move(shared_->ready);
  shared_->heldSet = shared_->readySet;
  shared_->ready.reset();
  shared_->readySet = kNoSet;
  return picture;
}

}  // namespace drs
