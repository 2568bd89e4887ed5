#pragma once
// The next picture, composed ahead on a thread of its own while the window
// draws the current one: in a window, drawing holds the loop's thread for
// most of a pass, and composing beside it keeps playback at the pace of
// the slower of the two rather than of their sum. What it composes is
// keyed by everything the picture shows, so a pass takes it only where it
// would have composed the very same picture itself.

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <thread>

#include "present/view.h"
#include "reel/store.h"

namespace drs {

// Everything a composed picture depends on.
struct PictureKey {
  FrameIndex index1 = -1;
  FrameIndex index2 = -1;
  Composition how;
};

bool operator==(const PictureKey& a, const PictureKey& b);

// A pair composed: the picture and each video's place in it. Its pixels
// are the composer's: the loop may write into them until it takes the
// next picture.
struct ComposedPicture {
  PictureKey key;
  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;
};

struct ComposerShared;

class Composer {
 public:
  Composer();
  ~Composer();
  Composer(const Composer&) = delete;
  Composer& operator=(const Composer&) = delete;
  Composer(Composer&&) = delete;
  Composer& operator=(Composer&&) = delete;

  // Begins composing the frames (decoded frames, never written to) as the
  // key says, in place of a picture for another key that waits to be
  // taken; unless a picture is under way, or this one waits already.
  void start(const PictureKey& key, const Frame& frame1, const Frame& frame2);
  // The picture for the key, waiting for it if it is under way; nothing
  // where another waits or is under way. The picture taken before is the
  // composer's again.
  std::optional<ComposedPicture> take(const PictureKey& key);

 private:
  std::unique_ptr<ComposerShared> shared_;
  // Last, so that it ends before what it uses is gone.
  std::thread thread_;
};

}  // namespace drs
