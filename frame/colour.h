#pragma once
// A decoded frame's colours as its stream's tags give them, and their
// conversion to the screen's 8-bit BGR by FFmpeg's scaler: the matrix and
// the range as tagged, and as players take an untagged stream (BT.709 from
// HD sizes up, BT.601 below, limited range unless the pixel format is a
// full-range one); the chroma placed as FFmpeg's own tool places it.

#include <opencv2/core.hpp>
#include <string>

#include "frame/ffmpeg.h"

namespace drs {

class RowBands;
class ToneTable;

struct ColourTags {
  int width = 0;
  int height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;  // the one converted by
  bool matrixTagged = false;
  bool fullRange = false;
  bool rangeTagged = false;  // by the stream, or by a full-range format
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  bool transferTagged = false;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  bool primariesTagged = false;
  // The brightest light the stream says it holds, in nits (its MaxCLL, else
  // its mastering display's peak); 0 where it tells none.
  double peakNits = 0.0;
};

bool operator==(const ColourTags& a, const ColourTags& b);

ColourTags tagsOf(const AVFrame& frame);
// The matrix that players take an untagged stream of this size as.
AVColorSpace guessedMatrix(int width, int height);
// Whether players take an untagged stream of this size as HD.
bool takenAsHd(int width, int height);
// As the labels show it: "yuv420p10le BT.709 limited", say, with `note`
// after the range where one is given in place of "(untagged)" after an
// untagged matrix.
std::string describe(const ColourTags& tags, const std::string& note = {});

// Whether a sample takes more than 8 bits.
bool deeperThanEightBits(AVPixelFormat format);

// The step, in pixels, that a cut of a frame of this format must start on
// so that its chroma samples start with it: 2 across and down for 4:2:0,
// say. Zero where the format's planes cannot be cut at all (bitstreams,
// palettes), so that only the whole frame converts.
cv::Size chromaGrid(AVPixelFormat format);

// Converts frames, or a rectangle of them at a size, on `threads`
// threads, with a scaler kept while the frames' tags and the sizes stay
// the same.
class ColourConverter {
 public:
  explicit ColourConverter(int threads = 1) : threads_(threads) {}
  // The frame as 8-bit BGR into `picture`, which keeps its memory where
  // the size fits; black where the scaler cannot convert it.
  void convert(const AVFrame& frame, const ColourTags& tags, cv::Mat& picture);
  // The rectangle `cut` of the frame (on its chroma grid, see chromaGrid),
  // scaled to `size` in the same pass where the sizes differ; 8-bit 4:4:4
  // at its own size on the bands' threads, where given (see
  // convertYuv444).
  void convert(const AVFrame& frame, const ColourTags& tags,
               const cv::Rect& cut, cv::Size size, cv::Mat& picture,
               RowBands* bands = nullptr);
  // The same through `table` (prepared for the tags): the scaler's 16-bit
  // R'G'B' taken to the screen's 8 bits by it, on the bands' threads.
  void convertThrough(const ToneTable& table, const AVFrame& frame,
                      const ColourTags& tags, const cv::Rect& cut,
                      cv::Size size, cv::Mat& picture, RowBands* bands);
  // The whole frame as 16-bit BGR, for a frame of more than 8 bits kept
  // at its depth: a saved frame, say.
  void convertDeep(const AVFrame& frame, const ColourTags& tags,
                   cv::Mat& picture);
  [[nodiscard]] int threads() const { return threads_; }

 private:
  struct Setting {
    ColourTags tags;
    cv::Size from;
    cv::Size to;
    AVPixelFormat output = AV_PIX_FMT_BGR24;
  };
  [[nodiscard]] bool matches(const Setting& setting) const;
  void convertTo(const AVFrame& frame, const Setting& setting,
                 const cv::Rect& cut, int type, cv::Mat& picture,
                 RowBands* bands = nullptr);
  void setUp(const Setting& setting);

  int threads_;
  ffmpeg::Scaler scaler_;
  Setting setting_;
  cv::Mat coded_;  // the 16-bit R'G'B' that a table is read with
};

}  // namespace drs
