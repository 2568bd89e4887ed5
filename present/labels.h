#pragma once
// Lines of text in a band of their own below the picture, so that they
// never cover a pixel of the videos: each video's lines under its own part
// of the picture where the view puts the two side by side, and every line
// wrapped to the width it has, so that each figure stays readable in the
// narrowest window.

#include <array>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace drs {

// Between the parts of a line, and where it may wrap.
constexpr char kLabelGap[] = "   ";

// What the band says: each video's lines, and the lines of both below.
struct BandText {
  std::array<std::vector<std::string>, 2> videos;
  std::vector<std::string> common;
  // Where the second video's column starts across the band, under its own
  // part of the picture; 0 puts its lines below the first's.
  int secondColumnAt = 0;
};

struct BandLine {
  std::string text;
  cv::Point at;  // where its baseline starts, in the band
};

struct Band {
  std::vector<BandLine> lines;
  int rows = 0;  // that they take, margins included
};

// The band's lines laid out for a picture `width` wide: each wrapped at
// the gaps between its parts, or within a part wider than its column.
Band layBand(const BandText& text, int width);

// The picture with the band below it, `rows` tall (at least the band's),
// its lines in light grey on black.
void addLabels(const cv::Mat& picture, const Band& band, int rows,
               cv::Mat& labelled);

// A line of its own over the top left corner of `picture`, on black.
void addNote(const std::string& text, cv::Mat& picture);

}  // namespace drs
