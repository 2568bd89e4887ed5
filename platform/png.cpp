/*
 * Builds a PNG file in memory, by the vision library's codec where that works and by hand
 * otherwise. By hand, scanlines lays the samples out in rows, storedZlib wraps the rows in a zlib
 * stream without compressing them, and putChunk frames each part with its length and checksum.
 * Each step appends to a byte vector in file order, so the order of the calls is the layout of the
 * file.
 */
#include "platform/png.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/codecs.h"

namespace drs {
namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                  '\r', '\n', 0x1A, '\n'};
constexpr int kTrueColour = 2;
constexpr int kGrey = 0;
// The most bytes a stored deflate block holds.
constexpr std::size_t kStoredBlock = 65535;
constexpr std::uint32_t kAdlerModulus = 65521;
// Bit-reversed form of the CRC-32 polynomial, which goes with the right shifts in crcOf.
constexpr std::uint32_t kCrcPolynomial = 0xEDB88320U;
constexpr unsigned char kNoFilter = 0;
constexpr unsigned char kZlibHeader[] = {0x78, 0x01};  // deflate, 32K window

// Returns the running value without the final inversion, which putChunk applies.
std::uint32_t crcOf(const unsigned char* data, std::size_t size,
                    std::uint32_t crc = 0xFFFFFFFFU) {
  for (std::size_t at = 0; at < size; ++at) {
    crc ^= data[at];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1U) != 0 ? (crc >> 1U) ^ kCrcPolynomial : crc >> 1U;
  }
  return crc;
}

// Most significant byte first: 258 becomes 0, 0, 1, 2.
void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// Reads exactly four characters of type. The length written counts the data alone.
void putChunk(std::vector<unsigned char>& out, const char* type,
              const std::vector<unsigned char>& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers type and data but not the length. An index is kept, since inserting may
  // move the buffer.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const std::uint32_t crc =
      crcOf(out.data() + typeAt, out.size() - typeAt) ^ 0xFFFFFFFFU;
  putBigEndian(out, crc);
}

// The rows as PNG keeps them: a filter byte, then the samples in RGB
// order, big-endian where they take two bytes.
std::vector<unsigned char> scanlines(const cv::Mat& picture) {
  const bool wide = picture.depth() == CV_16U;
  const int channels = picture.channels();
  std::vector<unsigned char> rows;
  // One more byte a row for the filter: a 2 by 2 picture of 8-bit BGR takes 12 + 2 = 14.
  rows.reserve(picture.total() * picture.elemSize() + picture.rows);
  for (int y = 0; y < picture.rows; ++y) {
    rows.push_back(kNoFilter);
    for (int x = 0; x < picture.cols; ++x) {
      for (int channel = 0; channel < channels; ++channel) {
        // BGR to RGB.
        const int from = channels == 3 ? 2 - channel : channel;
        if (wide) {
          const std::uint16_t sample =
              picture.ptr<std::uint16_t>(y)[x * channels + from];
          rows.push_back(static_cast<unsigned char>(sample >> 8U));
          rows.push_back(static_cast<unsigned char>(sample & 0xFFU));
        } else {
          rows.push_back(picture.ptr<std::uint8_t>(y)[x * channels + from]);
        }
      }
    }
  }
  return rows;
}

std::vector<unsigned char> storedZlib(const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out(std::begin(kZlibHeader),
                                 std::end(kZlibHeader));
  std::size_t at = 0;
  // The body runs at least once, so empty data still gets its final block. 70000 bytes give blocks
  // of 65535 and 4465, the second marked last.
  do {
    const std::size_t size = std::min(kStoredBlock, data.size() - at);
    const bool last = at + size == data.size();
    out.push_back(last ? 1 : 0);
    const auto length = static_cast<std::uint16_t>(size);
    out.push_back(static_cast<unsigned char>(length & 0xFFU));
    out.push_back(static_cast<unsigned char>(length >> 8U));
    // The length's complement follows it, so that a reader can check the pair.
    out.push_back(static_cast<unsigned char>(~length & 0xFFU));
    out.push_back(static_cast<unsigned char>((~length >> 8U) & 0xFFU));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  } while (at < data.size());
  // Adler-32 of the data before wrapping, without the block headers. A single byte 5 makes both
  // sums 6.
  std::uint32_t low = 1;
  std::uint32_t high = 0;
  for (const unsigned char byte : data) {
    // Reducing at every byte keeps both sums under 65521, so they fit 16 bits each when joined.
    low = (low + byte) % kAdlerModulus;
    high = (high + low) % kAdlerModulus;
  }
  putBigEndian(out, (high << 16U) | low);
  return out;
}

}  // namespace

std::vector<unsigned char> storedPng(const cv::Mat& picture) {
  const int depth = picture.depth();
  const int channels = picture.channels();
  if (picture.empty() || (depth != CV_8U && depth != CV_16U) ||
      (channels != 1 && channels != 3))
    return {};
  std::vector<unsigned char> out(kSignature.begin(), kSignature.end());
  std::vector<unsigned char> header;
  putBigEndian(header, static_cast<std::uint32_t>(picture.cols));
  putBigEndian(header, static_cast<std::uint32_t>(picture.rows));
  header.push_back(depth == CV_16U ? 16 : 8);
  header.push_back(channels == 3 ? kTrueColour : kGrey);
  header.insert(header.end(), {0, 0, 0});  // deflate, adaptive, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", storedZlib(scanlines(picture)));
  putChunk(out, "IEND", {});
  return out;
}

std::vector<unsigned char> pngOf(const cv::Mat& picture) {
  std::vector<unsigned char> bytes;
  try {
    const LibraryCodecs* codecs = libraryCodecs();
    // A false return falls through to storedPng just as an exception does, and whatever bytes
    // holds by then is dropped.
    if (codecs != nullptr && codecs->encodePng(&picture, &bytes)) return bytes;
  } catch (const cv::Exception&) {
    // A writer that fails on this picture: the stored form still holds it.
  }
  return storedPng(picture);
}

}  // namespace drs
