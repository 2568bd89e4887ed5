#pragma once
// PNG files of pictures, for where the vision library has no PNG writer
// of its own (its Windows build here has none): every sample kept as it
// is, in deflate's stored blocks, which any PNG reader takes.

#include <opencv2/core.hpp>
#include <vector>

namespace drs {

// The picture (8-bit or 16-bit BGR, or grey) as a PNG file, uncompressed;
// empty for any other kind of picture.
std::vector<unsigned char> storedPng(const cv::Mat& picture);

// As compact a PNG file of the picture as the vision library writes,
// where it writes PNG at all; else storedPng's. Empty where neither can.
std::vector<unsigned char> pngOf(const cv::Mat& picture);

}  // namespace drs
