#include "measure/signature.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <memory>

#include "reel/reader.h"

namespace drs {
namespace {

// One byte a sample to eight bits, two bytes a sample beyond.
constexpr int kDeepestByteSample = 8;

// Where the luma is a plane of its own, of one or two bytes a sample in
// the machine's order, its cells are summed straight from it.
bool lumaReadable(const AVPixFmtDescriptor& described) {
  const AVComponentDescriptor& luma = described.comp[0];
  const int bytes = luma.depth > kDeepestByteSample ? 2 : 1;
  const auto excluded = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                        AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_BITSTREAM;
  return (described.flags & excluded) == 0 && luma.plane == 0 &&
         luma.step == bytes && luma.offset == 0;
}

// The cells' bounds along one side: cell c covers [edge[c], edge[c+1]).
template <int kCells>
std::array<int, kCells + 1> cellEdges(int length) {
  std::array<int, kCells + 1> edges{};
  for (int cell = 0; cell <= kCells; ++cell)
    edges[static_cast<std::size_t>(cell)] = length * cell / kCells;
  return edges;
}

// Every other line of a cell is enough for its mean, where a cell is at
// least this many lines high: the reading thread sums every frame alone,
// beside the decoder's many.
constexpr int kLinesForHalving = 4;

template <typename Sample>
void sumLine(const Sample* line,
             const std::array<int, kSignatureColumns + 1>& across, int shift,
             double* sums) {
  for (std::size_t column = 0; column < kSignatureColumns; ++column) {
    std::uint32_t sum = 0;
    for (int x = across[column]; x < across[column + 1]; ++x) sum += line[x];
    sums[column] += static_cast<double>(sum >> shift);
  }
}

template <typename Sample>
Signature sumCells(const AVFrame& picture, int shift, double fullScale) {
  const auto across = cellEdges<kSignatureColumns>(picture.width);
  const auto down = cellEdges<kSignatureRows>(picture.height);
  const int lineStep =
      picture.height >= kLinesForHalving * kSignatureRows ? 2 : 1;
  std::array<double, kSignatureCells> sums{};
  std::array<int, kSignatureRows> lines{};
  for (std::size_t row = 0; row < kSignatureRows; ++row) {
    for (int y = down[row]; y < down[row + 1]; y += lineStep) {
      const auto* line = reinterpret_cast<const Sample*>(
          picture.data[0] +
          static_cast<std::ptrdiff_t>(y) * picture.linesize[0]);
      sumLine(line, across, shift, &sums[row * kSignatureColumns]);
      ++lines[row];
    }
  }
  Signature cells{};
  for (std::size_t cell = 0; cell < kSignatureCells; ++cell) {
    const std::size_t column = cell % kSignatureColumns;
    const std::size_t row = cell / kSignatureColumns;
    const double area =
        static_cast<double>(across[column + 1] - across[column]) * lines[row];
    cells[cell] = static_cast<float>(sums[cell] / area / fullScale);
  }
  return cells;
}

// Any other format through FFmpeg's scaler, to grey by area.
std::optional<Signature> scaledCells(const AVFrame& picture) {
  constexpr double kGreyScale = 65535.0;
  const ffmpeg::Scaler scaler(sws_getContext(
      picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
      kSignatureColumns, kSignatureRows, AV_PIX_FMT_GRAY16, SWS_AREA, nullptr,
      nullptr, nullptr));
  if (!scaler) return std::nullopt;
  std::array<std::uint16_t, kSignatureCells> grey{};
  std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(grey.data())};
  int strides[4] = {kSignatureColumns * 2};
  if (sws_scale(scaler.get(), picture.data, picture.linesize, 0, picture.height,
                planes, strides) <= 0)
    return std::nullopt;
  Signature cells{};
  for (std::size_t cell = 0; cell < kSignatureCells; ++cell)
    cells[cell] = static_cast<float>(grey[cell] / kGreyScale);
  return cells;
}

}  // namespace

std::optional<Signature> signatureOf(const AVFrame& picture) {
  const AVPixFmtDescriptor* described =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
  if (described == nullptr || picture.width < kSignatureColumns ||
      picture.height < kSignatureRows)
    return std::nullopt;
  if (!lumaReadable(*described)) return scaledCells(picture);
  const AVComponentDescriptor& luma = described->comp[0];
  const auto fullScale = static_cast<double>((1 << luma.depth) - 1);
  if (luma.depth > kDeepestByteSample)
    return sumCells<std::uint16_t>(picture, luma.shift, fullScale);
  return sumCells<std::uint8_t>(picture, luma.shift, fullScale);
}

std::optional<SignatureRun> readSignatures(const SignatureRead& request) {
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  // Every core the process has: the loop's picture and the videos' own
  // decoders come first anyway, the thread running below them.
  options.decoderThreads = 0;
  options.glance = true;
  const std::unique_ptr<Reader> reader = openReader(request.path, options);
  if (!reader) return std::nullopt;
  SignatureRun run;
  run.first = std::max<FrameIndex>(0, request.from);
  run.framesPerSecond = reader->framesPerSecond();
  run.frameCount = reader->frameCount();
  if (run.first > 0 && !reader->seek(run.first)) {
    // Read on from the start where the seek cannot be trusted.
    reader->rewind();
    FrameRead passed;
    for (FrameIndex index = 0; index < run.first; ++index) {
      if (!reader->read(nullptr, passed)) return run;
    }
  }
  const FrameIndex last = request.from + request.count;
  Frame frame;
  FrameRead read;
  for (FrameIndex index = run.first; index < last; ++index) {
    if (request.ended != nullptr && request.ended->load()) break;
    if (!reader->read(&frame, read)) break;
    if (frame.decoded() == nullptr) return std::nullopt;
    const std::optional<Signature> cells = signatureOf(*frame.decoded());
    if (!cells) return std::nullopt;
    run.frames.push_back(*cells);
    if (request.frameRead) request.frameRead(*cells);
  }
  return run;
}

}  // namespace drs
