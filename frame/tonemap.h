#pragma once
// How a frame's colours reach the screen: as coded (the matrix alone), or
// through linear light: PQ and HLG tone-mapped into SDR's range and BT.2020
// brought to BT.709's primaries, as FFmpeg's zscale and tonemap filters
// take them. The whole way from the scaler's 16-bit R'G'B' (or a frame's
// own Y'CbCr) to the screen's 8 bits is two matrices and three tables of
// one variable each (ToneTable, see light_rows.h), built once for the
// frames' tags: every pixel costs a few steps four pixels at a time, and
// never a power or a division.

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "frame/colour.h"
#include "frame/light.h"
#include "frame/light_rows.h"
#include "frame/row_bands.h"

namespace drs {

// What a comparison shows of both videos alike: through linear light, or
// the coded values as they are.
struct Rendering {
  bool throughLight = false;
  ToneCurve curve = ToneCurve::Bt2390;
};

bool operator==(const Rendering& a, const Rendering& b);

// HDR by its transfer: PQ or HLG.
bool isHdr(const ColourTags& tags);
// Whether the frame shows otherwise through linear light than coded: HDR,
// or BT.2020's primaries.
bool changesThroughLight(const ColourTags& tags);
// The peak the tone curve takes the source to reach, in nits: as the
// stream tells it, else 1000.
double sourcePeakNits(const ColourTags& tags);
// What the label says of the way a frame is shown: "PQ -> SDR bt2390,
// peak 1000", "PQ shown without tone mapping", "BT.2020 -> BT.709"; empty
// where the frame shows as coded either way.
std::string renderingNote(const ColourTags& tags, const Rendering& rendering);

// The chain that the table holds at its nodes, in double precision: a
// pixel's R'G'B' signal (0 to 1, as the tags code it) to BT.709's, as
// shown. What the table's interpolation is measured against.
cv::Vec3d shownSignal(const ColourTags& tags, ToneCurve curve,
                      const cv::Vec3d& signal);

class ToneTable {
 public:
  // For the scaler's 16-bit R'G'B': built anew only where the tags'
  // light or the curve differ from the table's own.
  void prepare(const ColourTags& tags, ToneCurve curve);
  // 16-bit R'G'B' (in BGR order, full range) to the screen's 8-bit BGR,
  // on the bands' threads (none: the caller's alone).
  void apply(const cv::Mat& coded, cv::Mat& shown,
             RowBands* bands = nullptr) const;
  // For a frame's own samples, the matrix and range taken in too, where
  // its format is planar Y'CbCr 4:4:4 of 10 or 12 bits (as halved
  // frames are): no pass of the scaler at all. False for other formats.
  bool preparePlanes(const ColourTags& tags, ToneCurve curve);
  // The rectangle `cut` of such a frame to the screen's 8-bit BGR.
  void applyPlanes(const AVFrame& frame, const cv::Rect& cut, cv::Mat& shown,
                   RowBands* bands = nullptr) const;
  // What the table holds, as its rows read it.
  [[nodiscard]] const LightRows& rows() const { return rows_; }

 private:
  struct Key {
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    bool bt2020 = false;
    double peakNits = 0.0;
    ToneCurve curve = ToneCurve::Bt2390;
    // The planar format the table reads; none for 16-bit R'G'B'.
    AVPixelFormat planes = AV_PIX_FMT_NONE;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    bool fullRange = false;
    bool operator==(const Key& other) const;
  };
  void prepareFor(const Key& key);
  void fillToneRatio(ToneCurve curve, double peakNits, double brightestNits);

  Key key_;
  bool built_ = false;
  LightRows rows_;
};

}  // namespace drs
