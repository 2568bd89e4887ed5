#pragma once
// The key table over the picture, as h shows it: large enough to read in
// the smallest window, which grows to hold it while it is shown.

#include <array>
#include <opencv2/core.hpp>

namespace drs {

struct HelpLine {
  const char* keys;
  const char* action;
};

// The keys, mouse and pointer as the README's key table has them, in a
// few words each, top to bottom. The player's table of keys names for
// each key the line that tells of it, by its keys.
inline constexpr std::array kHelpLines{
    HelpLine{"h", "this table; any key below closes it, and acts"},
    HelpLine{"Space", "pause / resume"},
    HelpLine{"Esc", "quit"},
    HelpLine{"left, right", "paused: a frame back / ahead; playing: 3 s"},
    HelpLine{"Home, End", "the first pair / the last pair, paused"},
    HelpLine{"1 2 3 4", "first, second, side by side, one above the other"},
    HelpLine{"5", "the difference; again: its gain x4 8 16 32 1 2"},
    HelpLine{"6", "split; again: the divider across, then back"},
    HelpLine{"t", "the other video alone, in the same place"},
    HelpLine{"f", "two sizes: both scaled, or each at its own size"},
    HelpLine{"e / q", "zoom in / out"},
    HelpLine{"w a s d", "pan up, left, down, right"},
    HelpLine{"=", "one to one about the pointer; again: back"},
    HelpLine{"z / x / c", "slower / normal speed / faster"},
    HelpLine{"[ / ]", "the second video a frame back / ahead"},
    HelpLine{"0", "the second video back in step"},
    HelpLine{"o", "find the offset from the pictures"},
    HelpLine{"i", "labels, and the pixel under the pointer"},
    HelpLine{"p", "save the picture and both frames as PNG files"},
    HelpLine{"m", "the strip of every pair's PSNR-Y; a click: to it"},
    HelpLine{"g , .", "the worst pair; the worse one before, after"},
    HelpLine{"k", "the map of each tile's PSNR-Y; again: away"},
    HelpLine{"j", "zoom to the worst tile, with the map, paused"},
    HelpLine{"y", "HDR tone-mapped, or its coded values as they are"},
    HelpLine{"wheel", "zoom about the pointer"},
    HelpLine{"left drag", "pan"},
    HelpLine{"pointer", "moves the split view's divider"},
};

// The size the table needs.
cv::Size helpSize();

// The table over `behind` (dimmed, at its top left), on a picture as
// large as either of them.
void drawHelp(const cv::Mat& behind, cv::Mat& shown);

}  // namespace drs
