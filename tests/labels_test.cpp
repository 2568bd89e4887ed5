#include "present/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace drs {
namespace {

int textWidth(const std::string& text) {
  int baseline = 0;
  return cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &baseline)
      .width;
}

BandText typicalText(int secondColumnAt) {
  BandText text;
  text.videos[0] = {
      "[1] encode-with-a-rather-long-name.mp4   frame 1234   49.360 s   "
      "yuv420p10le BT.709 limited",
      "[1] x 1919 y 1079   Y'CbCr 10-bit 512 480 530   RGB 12 34 56"};
  text.videos[1] = {
      "[2] source.mkv   frame 1234   49.360 s   yuv420p BT.709 "
      "(untagged) limited",
      "[2] pointer not over this video"};
  text.common = {
      "zoom 1.00x   speed 1x   offset +3   difference x4   PSNR 38.21 dB"};
  text.secondColumnAt = secondColumnAt;
  return text;
}

// The letters of lines, blanks left out: what wrapping must keep, in
// order, whether it breaks lines at their gaps, at blanks or in a word.
std::string lettersOf(const std::vector<std::string>& lines) {
  std::string letters;
  for (const std::string& line : lines)
    for (const char letter : line)
      if (letter != ' ') letters += letter;
  return letters;
}

// However narrow the window, every line fits its column and keeps every
// letter in order; side by side, each video's lines stand under its own
// half, and the lines of both below them all.
TEST(Labels, WrapToTheirColumnsAndKeepEveryLetter) {
  for (const int width : {1280, 640, 320, 200, 160}) {
    for (const bool columns : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (columns ? " in columns" : ""));
      const int split = columns ? width / 2 : 0;
      const BandText text = typicalText(split);
      const Band band = layBand(text, width);
      // The rows of both's lines come last, across the whole width.
      BandText both;
      both.common = text.common;
      const std::size_t videoRows =
          band.lines.size() - layBand(both, width).lines.size();
      std::vector<std::string> left;
      std::vector<std::string> right;
      int lowestRight = 0;
      for (std::size_t at = 0; at < band.lines.size(); ++at) {
        const BandLine& row = band.lines[at];
        const bool second = columns && row.at.x >= split;
        const bool firsts = columns && !second && at < videoRows;
        EXPECT_LE(row.at.x + textWidth(row.text), firsts ? split : width)
            << row.text;
        EXPECT_LT(row.at.y, band.rows) << row.text;
        (second ? right : left).push_back(row.text);
        if (second) lowestRight = std::max(lowestRight, row.at.y);
      }
      std::vector<std::string> expected = text.videos[0];
      if (!columns)
        expected.insert(expected.end(), text.videos[1].begin(),
                        text.videos[1].end());
      expected.insert(expected.end(), text.common.begin(), text.common.end());
      EXPECT_EQ(lettersOf(left), lettersOf(expected));
      if (columns) {
        EXPECT_EQ(lettersOf(right), lettersOf(text.videos[1]));
        EXPECT_GT(band.lines.back().at.y, lowestRight) << "both's lines below";
      }
    }
  }
}

// Three lines that fit take the band they always took.
TEST(Labels, ThreeShortLinesTakeSixtyFourRows) {
  BandText text;
  text.videos[0] = {"[1] a.mp4"};
  text.videos[1] = {"[2] b.mp4"};
  text.common = {"zoom 1.00x"};
  EXPECT_EQ(layBand(text, 640).rows, 64);
  EXPECT_EQ(layBand(text, 640).lines.size(), 3U);
}

}  // namespace
}  // namespace drs
