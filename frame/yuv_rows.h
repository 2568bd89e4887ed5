#pragma once
// 8-bit 4:4:4 Y'CbCr to 8-bit BGR, in vectors. FFmpeg's scaler has a fast
// converter only for subsampled chroma; 4:4:4 goes its general way, at
// ten times the cost a pixel. A frame shrunk by two or more is averaged
// to 4:4:4 at the size it is shown near, and converted here: each pixel
// shown keeps a chroma sample of its own, and no pixel is converted only
// to be averaged away.

#include <opencv2/core.hpp>

#include "frame/ffmpeg.h"
#include "frame/row_bands.h"

namespace drs {

// The matrix and range that the scaler's conversion would take for the
// tags: its own table of coefficients for the matrix, and the scaling of
// limited range, as the scaler applies them.
struct YuvMatrix {
  int matrix = 0;  // as the scaler names it (SWS_CS_*)
  bool fullRange = false;
};

// The 8-bit 4:4:4 planar frame (AV_PIX_FMT_YUV444P) into `picture`
// (CV_8UC3, of the frame's size), each component rounded from the exact
// affine conversion; false, with nothing written, where it is not such a
// frame or the processor lacks SSSE3 (see ssse3Here). The rows in bands on
// `bands`' threads, where given.
bool convertYuv444(const AVFrame& frame, const YuvMatrix& matrix,
                   cv::Mat& picture, RowBands* bands = nullptr);

}  // namespace drs
