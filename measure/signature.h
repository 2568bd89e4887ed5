#pragma once
// A picture's signature for finding where two videos line up: its luma
// shrunk by area to a few cells, as a share of full scale, so that two
// encodes of one source at other sizes, depths and qualities give nearly
// the same cells.

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/ffmpeg.h"
#include "frame/frame_index.h"

namespace drs {

// Small enough that an encode's blocks and noise average out, large
// enough that a moving edge still moves a cell.
constexpr int kSignatureColumns = 32;
constexpr int kSignatureRows = 18;
constexpr std::size_t kSignatureCells =
    static_cast<std::size_t>(kSignatureColumns) * kSignatureRows;

using Signature = std::array<float, kSignatureCells>;

// The decoder's picture's signature; nothing for a picture without luma
// that can be read or shrunk.
std::optional<Signature> signatureOf(const AVFrame& picture);

// The signatures of a stretch of one video's frames, from frame `first`.
struct SignatureRun {
  FrameIndex first = 0;
  std::vector<Signature> frames;
  double framesPerSecond = 0.0;
  double frameCount = 0.0;  // as the file tells it; 0 or less for none
};

// Which frames to read, and how the reading tells how far it has come.
struct SignatureRead {
  std::string path;
  FrameIndex from = 0;
  FrameIndex count = 0;
  // Told each frame's signature as it is read, on the reading thread.
  std::function<void(const Signature&)> frameRead;
  // Looked at before every frame: true ends the reading there.
  const std::atomic<bool>* ended = nullptr;
};

// The frames [from, from + count) of the video, fewer where it ends
// before or the reading is ended; nothing where it does not open or a
// picture has no signature.
std::optional<SignatureRun> readSignatures(const SignatureRead& request);

}  // namespace drs
