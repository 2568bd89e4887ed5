#pragma once
// Brings one picture, or a part of it, to the size of another, with the
// filters that keep what a viewer judges: sharp blocks when enlarged,
// averaged pixels when shrunk.

#include <opencv2/core.hpp>

#include "frame/row_bands.h"

namespace drs {

// Copies source into destination, scaled to its size where the sizes
// differ, and converted to destination's 8-bit type (grey to colour, other
// depths scaled) where the types differ. Enlarged two times or more, each
// pixel becomes a sharp block of its own colour.
void placeInto(const cv::Mat& source, cv::Mat& destination);

// The pictures that halvings on the way to a smaller size are made in:
// kept by what places a picture on every pass, they are made once, where
// a new block of a few MiB each pass would be pages new to the process.
struct HalvingScratch {
  cv::Mat first;
  cv::Mat second;
  // Threads of the placer's own for the last step's rows; none, the
  // caller's alone.
  RowBands* bands = nullptr;
};
void placeInto(const cv::Mat& source, cv::Mat& destination,
               HalvingScratch& scratch);

// What lies beyond a picture's edge: its edge pixels again, or black.
enum class Beyond { Edge, Black };

// Fills destination from `region` of source, in source pixels, as
// placeInto fills it from a rectangle cut from source: the region may lie
// between pixels and reach past the edges, with what `beyond` says there.
void placeRegion(const cv::Mat& source, const cv::Rect2d& region, Beyond beyond,
                 cv::Mat& destination);
void placeRegion(const cv::Mat& source, const cv::Rect2d& region, Beyond beyond,
                 cv::Mat& destination, HalvingScratch& scratch);

// The pixels that placeRegion would copy unchanged into a destination of
// `size` and `type`: the region's own, where it lies on whole pixels
// inside source at that size and type; empty where placing would change
// them. A picture composed from them needs no copy first.
cv::Mat placedAsIs(const cv::Mat& source, const cv::Rect2d& region,
                   cv::Size size, int type);

// Blackens a canvas around the rectangle a picture was placed in, each
// pixel once.
void blackenAround(cv::Mat& canvas, const cv::Rect& placed);

}  // namespace drs
