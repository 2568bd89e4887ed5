#include "frame/colour.h"

#include "frame/tonemap.h"
#include "frame/yuv_rows.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// From here on a stream without a tag is taken as HD, and BT.709, as
// players take it: 1280 across, or more lines than PAL's 576.
constexpr int kHdWidth = 1280;
constexpr int kSdMostLines = 576;
// The scaler's unit of contrast and saturation: 1 << 16 leaves them be.
constexpr int kUnchanged = 1 << 16;
// 8-bit video takes the scaler's own converter for whole frames, which
// keeps the matrix and range it is given and costs a fifth of the general
// path (1.4 ms against 8.4 for a 1080p frame on one thread): that path
// alone needs no dithering, as 8 bits go to 8.
constexpr int kEightBitFlags = SWS_BICUBIC;
// Deeper video goes the general way in any case: rounded exactly, and
// never dithered, so that every frame's 8 bits are the same for the same
// samples and two encodes differ on screen only where they differ.
constexpr int kDeeperFlags = SWS_BICUBIC | SWS_ACCURATE_RND;
// Brought to another size in the same pass: bilinear, whose taps the
// scaler widens to the whole footprint of each pixel shown when it
// shrinks, so that fine detail averages rather than shows patterns that
// are not in the video. Enlarging is never done here (see FrameConverter).
constexpr int kScaledFlags = SWS_BILINEAR | SWS_FULL_CHR_H_INT;
constexpr int kEightBits = 8;

bool isTaggedMatrix(AVColorSpace matrix) {
  switch (matrix) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return true;
    default:
      return false;
  }
}

// The pixel formats that are full range by their name alone.
bool fullRangeFormat(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return false;
  }
}

// Values past the last that FFmpeg names are no tag either.
bool isTaggedTransfer(AVColorTransferCharacteristic transfer) {
  return transfer != AVCOL_TRC_UNSPECIFIED && transfer != AVCOL_TRC_RESERVED &&
         transfer != AVCOL_TRC_RESERVED0 && transfer < AVCOL_TRC_NB;
}

bool isTaggedPrimaries(AVColorPrimaries primaries) {
  return primaries != AVCOL_PRI_UNSPECIFIED &&
         primaries != AVCOL_PRI_RESERVED && primaries != AVCOL_PRI_RESERVED0 &&
         av_color_primaries_name(primaries) != nullptr;
}

const char* matrixName(AVColorSpace matrix) {
  switch (matrix) {
    case AVCOL_SPC_BT709:
      return "BT.709";
    case AVCOL_SPC_FCC:
      return "FCC";
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return "BT.601";
    case AVCOL_SPC_SMPTE240M:
      return "SMPTE 240M";
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return "BT.2020";
    default:
      return "unknown";
  }
}

bool isRgb(AVPixelFormat format) {
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
  return described != nullptr && (described->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

}  // namespace

bool deeperThanEightBits(AVPixelFormat format) {
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
  return described != nullptr && described->comp[0].depth > kEightBits;
}

bool operator==(const ColourTags& a, const ColourTags& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format &&
         a.matrix == b.matrix && a.matrixTagged == b.matrixTagged &&
         a.fullRange == b.fullRange && a.rangeTagged == b.rangeTagged &&
         a.transfer == b.transfer && a.transferTagged == b.transferTagged &&
         a.primaries == b.primaries && a.primariesTagged == b.primariesTagged &&
         a.peakNits == b.peakNits;
}

bool takenAsHd(int width, int height) {
  return width >= kHdWidth || height > kSdMostLines;
}

AVColorSpace guessedMatrix(int width, int height) {
  return takenAsHd(width, height) ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

namespace {

double peakNitsOf(const AVFrame& frame) {
  const AVFrameSideData* light =
      av_frame_get_side_data(&frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
  if (light != nullptr && light->size >= sizeof(AVContentLightMetadata)) {
    const auto* told =
        reinterpret_cast<const AVContentLightMetadata*>(light->data);
    if (told->MaxCLL > 0) return told->MaxCLL;
  }
  const AVFrameSideData* display =
      av_frame_get_side_data(&frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
  if (display != nullptr &&
      display->size >= sizeof(AVMasteringDisplayMetadata)) {
    const auto* told =
        reinterpret_cast<const AVMasteringDisplayMetadata*>(display->data);
    if (told->has_luminance != 0 && told->max_luminance.den != 0)
      return av_q2d(told->max_luminance);
  }
  return 0.0;
}

}  // namespace

ColourTags tagsOf(const AVFrame& frame) {
  ColourTags tags;
  tags.width = frame.width;
  tags.height = frame.height;
  tags.format = static_cast<AVPixelFormat>(frame.format);
  tags.matrixTagged = isTaggedMatrix(frame.colorspace);
  tags.matrix = tags.matrixTagged ? frame.colorspace
                                  : guessedMatrix(frame.width, frame.height);
  tags.fullRange =
      frame.color_range == AVCOL_RANGE_JPEG || fullRangeFormat(tags.format);
  tags.rangeTagged = frame.color_range == AVCOL_RANGE_MPEG ||
                     frame.color_range == AVCOL_RANGE_JPEG ||
                     fullRangeFormat(tags.format);
  tags.transfer = frame.color_trc;
  tags.transferTagged = isTaggedTransfer(frame.color_trc);
  tags.primaries = frame.color_primaries;
  tags.primariesTagged = isTaggedPrimaries(frame.color_primaries);
  tags.peakNits = peakNitsOf(frame);
  return tags;
}

std::string describe(const ColourTags& tags, const std::string& note) {
  const char* name = av_get_pix_fmt_name(tags.format);
  std::string text = name != nullptr ? name : "unknown format";
  if (isRgb(tags.format)) return text + " RGB";
  text += std::string(" ") + matrixName(tags.matrix);
  if (!tags.matrixTagged && note.empty()) text += " (untagged)";
  text += tags.fullRange ? " full" : " limited";
  if (!note.empty()) text += " " + note;
  return text;
}

namespace {

int flagsFor(AVPixelFormat format, bool scaled) {
  const bool deeper = deeperThanEightBits(format);
  if (scaled) return kScaledFlags | (deeper ? SWS_ACCURATE_RND : 0);
  return deeper ? kDeeperFlags : kEightBitFlags;
}

bool cuttable(const AVPixFmtDescriptor& described) {
  return (described.flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL |
                             AV_PIX_FMT_FLAG_HWACCEL)) == 0;
}

// Whether the component is one of the two chroma ones, which the format
// may subsample.
bool isChroma(const AVPixFmtDescriptor& described, int component) {
  return (described.flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
         (component == 1 || component == 2);
}

// The frame's own buffers, seen from the cut's top left corner: nothing
// is copied.
bool cutOf(const AVFrame& frame, const cv::Rect& cut, AVFrame& view) {
  const AVPixFmtDescriptor* described =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (described == nullptr || av_frame_ref(&view, &frame) < 0) return false;
  if (cut == cv::Rect(0, 0, frame.width, frame.height)) return true;
  if (!cuttable(*described)) return false;
  bool moved[AV_NUM_DATA_POINTERS] = {};
  for (int component = 0; component < described->nb_components; ++component) {
    const AVComponentDescriptor& part = described->comp[component];
    if (moved[part.plane]) continue;
    moved[part.plane] = true;
    const bool chroma = isChroma(*described, component);
    const int x = chroma ? cut.x >> described->log2_chroma_w : cut.x;
    const int y = chroma ? cut.y >> described->log2_chroma_h : cut.y;
    view.data[part.plane] +=
        static_cast<std::ptrdiff_t>(y) * view.linesize[part.plane] +
        static_cast<std::ptrdiff_t>(x) * part.step;
  }
  view.width = cut.width;
  view.height = cut.height;
  return true;
}

}  // namespace

cv::Size chromaGrid(AVPixelFormat format) {
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
  if (described == nullptr || !cuttable(*described)) return {};
  return {1 << described->log2_chroma_w, 1 << described->log2_chroma_h};
}

namespace {

// Converts into the picture's own memory, which the scaler's frame only
// borrows.
bool convertInto(SwsContext* scaler, const AVFrame& from, AVPixelFormat format,
                 cv::Mat& picture) {
  const ffmpeg::Frame into(av_frame_alloc());
  if (into == nullptr) return false;
  into->buf[0] = av_buffer_create(picture.data, picture.step * picture.rows,
                                  ffmpeg::noFree, nullptr, 0);
  into->data[0] = picture.data;
  into->linesize[0] = static_cast<int>(picture.step);
  into->width = picture.cols;
  into->height = picture.rows;
  into->format = format;
  return into->buf[0] != nullptr &&
         sws_scale_frame(scaler, into.get(), &from) >= 0;
}

}  // namespace

bool ColourConverter::matches(const Setting& setting) const {
  return scaler_ != nullptr && setting.tags == setting_.tags &&
         setting.from == setting_.from && setting.to == setting_.to &&
         setting.output == setting_.output;
}

void ColourConverter::setUp(const Setting& setting) {
  setting_ = setting;
  const ColourTags& tags = setting.tags;
  scaler_.reset(sws_alloc_context());
  SwsContext* scaler = scaler_.get();
  if (scaler == nullptr) return;
  av_opt_set_int(scaler, "srcw", setting.from.width, 0);
  av_opt_set_int(scaler, "srch", setting.from.height, 0);
  av_opt_set_int(scaler, "src_format", tags.format, 0);
  av_opt_set_int(scaler, "dstw", setting.to.width, 0);
  av_opt_set_int(scaler, "dsth", setting.to.height, 0);
  av_opt_set_int(scaler, "dst_format", setting.output, 0);
  const bool deeper = deeperThanEightBits(tags.format);
  av_opt_set_int(scaler, "sws_flags",
                 flagsFor(tags.format, setting.from != setting.to), 0);
  av_opt_set_int(scaler, "src_range", tags.fullRange ? 1 : 0, 0);
  av_opt_set_int(scaler, "dst_range", 1, 0);
  av_opt_set_int(scaler, "threads", threads_, 0);
  if (deeper) av_opt_set(scaler, "sws_dither", "none", 0);
  // The chroma's siting is left at the scaler's own, centred on the luma
  // samples it covers, whatever the stream tags: FFmpeg's tool leaves it
  // so, and the fast converter of 8-bit video places it so in any case. A
  // tagged siting (left, as untagged video was taken) moved deeper video's
  // chroma a quarter of a sample across against both, and put every edge
  // of colour up to 90 levels off the tool's picture of the same frame.
  if (sws_init_context(scaler, nullptr, nullptr) < 0) {
    scaler_.reset();
    return;
  }
  const int* coefficients = sws_getCoefficients(tags.matrix);
  sws_setColorspaceDetails(scaler, coefficients, tags.fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                           kUnchanged, kUnchanged);
}

void ColourConverter::convert(const AVFrame& frame, const ColourTags& tags,
                              cv::Mat& picture) {
  const cv::Rect whole(0, 0, frame.width, frame.height);
  convert(frame, tags, whole, whole.size(), picture);
}

void ColourConverter::convert(const AVFrame& frame, const ColourTags& tags,
                              const cv::Rect& cut, cv::Size size,
                              cv::Mat& picture, RowBands* bands) {
  convertTo(frame, {tags, cut.size(), size, AV_PIX_FMT_BGR24}, cut, CV_8UC3,
            picture, bands);
}

void ColourConverter::convertThrough(const ToneTable& table,
                                     const AVFrame& frame,
                                     const ColourTags& tags,
                                     const cv::Rect& cut, cv::Size size,
                                     cv::Mat& picture, RowBands* bands) {
  // The vision library's 16-bit pictures are in the machine's own order.
  convertTo(frame, {tags, cut.size(), size, AV_PIX_FMT_BGR48}, cut, CV_16UC3,
            coded_);
  ffmpeg::makeScalerRoom(picture, size, CV_8UC3);
  table.apply(coded_, picture, bands);
}

void ColourConverter::convertDeep(const AVFrame& frame, const ColourTags& tags,
                                  cv::Mat& picture) {
  const cv::Rect whole(0, 0, frame.width, frame.height);
  // The vision library's 16-bit pictures are in the machine's own order.
  convertTo(frame, {tags, whole.size(), whole.size(), AV_PIX_FMT_BGR48}, whole,
            CV_16UC3, picture);
}

void ColourConverter::convertTo(const AVFrame& frame, const Setting& setting,
                                const cv::Rect& cut, int type, cv::Mat& picture,
                                RowBands* bands) {
  if (!matches(setting)) setUp(setting);
  ffmpeg::makeScalerRoom(picture, setting.to, type);
  const ffmpeg::Frame view(av_frame_alloc());
  if (view == nullptr || !cutOf(frame, cut, *view)) {
    picture.setTo(cv::Scalar::all(0));
    return;
  }
  // The scaler's general way for 4:4:4 costs ten times its fast
  // converter's for subsampled chroma: ours takes 8-bit 4:4:4 at its size.
  if (setting.output == AV_PIX_FMT_BGR24 && setting.from == setting.to &&
      convertYuv444(*view, {setting.tags.matrix, setting.tags.fullRange},
                    picture, bands))
    return;
  const bool converted =
      scaler_ != nullptr &&
      convertInto(scaler_.get(), *view, setting.output, picture);
  if (!converted) picture.setTo(cv::Scalar::all(0));
}

}  // namespace drs
