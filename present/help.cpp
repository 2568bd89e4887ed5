/*
 * Draws the key table over a dimmed copy of the picture. The table's size follows from the number
 * of rows and the fixed pixel measures, and the drawing walks the same rows with the same
 * measures, so a new row makes the table taller by itself. Widths are not measured from the text:
 * a longer key or action needs its constant raised by hand.
 */
#include "present/help.h"

#include <algorithm>
#include <array>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

struct HelpRow {
  const char* keys;
  const char* action;
};

// The keys, mouse and pointer as the README's key table has them, in a
// few words each.
constexpr std::array kHelpRows{
    HelpRow{"h", "this table; any key below closes it, and acts"},
    HelpRow{"Space", "pause / resume"},
    HelpRow{"Esc", "quit"},
    HelpRow{"left, right", "paused: a frame back / ahead; playing: 3 s"},
    HelpRow{"Home, End", "the first pair / the last pair, paused"},
    HelpRow{"1 2 3 4", "first, second, side by side, one above the other"},
    HelpRow{"5", "the difference; again: its gain x4 8 16 32 1 2"},
    HelpRow{"6", "split; again: the divider across, then back"},
    HelpRow{"t", "the other video alone, in the same place"},
    HelpRow{"f", "two sizes: both scaled, or each at its own size"},
    HelpRow{"e / q", "zoom in / out"},
    HelpRow{"w a s d", "pan up, left, down, right"},
    HelpRow{"=", "one to one about the pointer; again: back"},
    HelpRow{"z / x / c", "slower / normal speed / faster"},
    HelpRow{"[ / ]", "the second video a frame back / ahead"},
    HelpRow{"0", "the second video back in step"},
    HelpRow{"i", "labels, and the pixel under the pointer"},
    HelpRow{"p", "save the picture and both frames as PNG files"},
    HelpRow{"m", "the strip of every pair's PSNR-Y; a click: to it"},
    HelpRow{"g , .", "the worst pair; the worse one before, after"},
    HelpRow{"wheel", "zoom about the pointer"},
    HelpRow{"left drag", "pan"},
    HelpRow{"pointer", "moves the split view's divider"},
};

constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.5;  // as the labels: small, legible
constexpr int kThickness = 1;
constexpr int kRowPixels = 20;
constexpr int kMargin = 12;
// Counted from the left margin, so actions start at 12 + 110 = 122 and have 500 - 110 = 390 pixels
// before the right margin.
constexpr int kActionColumn = 110;  // past the widest keys
constexpr int kTableWidth = 500;    // past the widest action
constexpr double kKeyGrey = 255.0;
constexpr double kActionGrey = 200.0;
// What shows of the picture behind the table: enough to see where one is.
constexpr double kBehindShare = 0.25;

}  // namespace

cv::Size helpSize() {
  // The 23 rows give 23 * 20 + 2 * 12 = 484 pixels of height, and the width is 500 + 24 = 524.
  return {kTableWidth + 2 * kMargin,
          static_cast<int>(kHelpRows.size()) * kRowPixels + 2 * kMargin};
}

// The two pictures must not share pixels, since the output is cleared before the one behind is
// read.
void drawHelp(const cv::Mat& behind, cv::Mat& shown) {
  const cv::Size table = helpSize();
  // Each dimension is the larger of the two, so a picture smaller than the table enlarges the
  // output; it then sits at the top left with black around it.
  const cv::Size size(std::max(table.width, behind.cols),
                      std::max(table.height, behind.rows));
  shown.create(size, CV_8UC3);
  shown.setTo(cv::Scalar::all(0));
  if (!behind.empty() && behind.type() == CV_8UC3) {
    // The target has the source's size and type, so the conversion writes into the output itself
    // rather than into new memory. A value of 200 becomes 50.
    behind.convertTo(shown(cv::Rect({0, 0}, behind.size())), -1, kBehindShare);
  }
  // Text is placed by its baseline, a quarter row above the row's bottom to leave room for
  // descenders: 12 + 20 - 5 = 27 for the first row, then 47, 67 and so on.
  int baseline = kMargin + kRowPixels - kRowPixels / 4;
  for (const HelpRow& row : kHelpRows) {
    cv::putText(shown, row.keys, {kMargin, baseline}, kFont, kFontScale,
                cv::Scalar::all(kKeyGrey), kThickness, cv::LINE_AA);
    cv::putText(shown, row.action, {kMargin + kActionColumn, baseline}, kFont,
                kFontScale, cv::Scalar::all(kActionGrey), kThickness,
                cv::LINE_AA);
    baseline += kRowPixels;
  }
}

}  // namespace drs
