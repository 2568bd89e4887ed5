#include "present/split.h"

#include <gtest/gtest.h>

#include "frame/convert.h"
#include "present/layout.h"

namespace drs {
namespace {

cv::Mat noise(cv::Size size, int seed) {
  cv::Mat picture(size, CV_8UC3);
  cv::RNG(seed).fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

// The picture of one view of the pair, composed as the player does.
cv::Mat viewOf(int viewMode, const cv::Mat& first, const cv::Mat& second,
               const cv::Rect& viewRect, const FitPicture& fit, int fitMode,
               float splitAt = 0.5F, bool across = false) {
  Composition how = compositionFor(viewMode, viewRect, first.size(),
                                   second.size(), fit, fitMode);
  how.splitAt = splitAt;
  how.splitAcross = across;
  ConverterPair converters;
  cv::Mat display;
  cv::Mat slot1;
  cv::Mat slot2;
  composeFrames(how, Frame::fromPicture(first), Frame::fromPicture(second),
                converters, display, slot1, slot2);
  return display;
}

cv::Mat part(const cv::Mat& picture, int from, int to, bool across) {
  return across ? picture.rowRange(from, to) : picture.colRange(from, to);
}

bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// Every column (row) before the divider is the first video alone as view 1
// shows it, every one after it the second as view 2 shows it: the same
// region at the same place, whatever the sizes, the fit and the zoom. The
// divider's own column still shows the second, at half its contrast.
TEST(SplitView, EachSideIsWhatThatVideoAloneShowsThere) {
  const auto doubled = [](cv::Size full) { return full * 2; };
  const auto shrunk = [](cv::Size full) {
    return cv::Size(full.width * 3 / 5, full.height * 3 / 5);
  };
  struct Case {
    const char* name;
    cv::Size first;
    cv::Size second;
    cv::Rect viewRect;  // of the common size
    FitPicture fit;
    int fitMode;
    float at;
    bool across;
  };
  for (const Case& c : {
           Case{"one size, zoom 1",
                {64, 36},
                {64, 36},
                {0, 0, 64, 36},
                {},
                Scale,
                0.25F,
                false},
           Case{"across",
                {64, 36},
                {64, 36},
                {0, 0, 64, 36},
                {},
                Scale,
                0.5F,
                true},
           Case{"two-pixel blocks",
                {64, 36},
                {64, 36},
                {16, 9, 32, 18},
                doubled,
                Scale,
                0.5F,
                false},
           Case{"shrunk",
                {64, 36},
                {64, 36},
                {0, 0, 64, 36},
                shrunk,
                Scale,
                0.7F,
                false},
           Case{"two sizes, scaled",
                {64, 36},
                {48, 40},
                {0, 0, 64, 40},
                {},
                Scale,
                0.4F,
                false},
           Case{"two sizes, centred",
                {64, 36},
                {48, 40},
                {8, 4, 40, 30},
                doubled,
                Crop,
                0.6F,
                true},
       }) {
    SCOPED_TRACE(c.name);
    const cv::Mat first = noise(c.first, 1);
    const cv::Mat second = noise(c.second, 2);
    const cv::Mat alone1 =
        viewOf(First, first, second, c.viewRect, c.fit, c.fitMode);
    const cv::Mat alone2 =
        viewOf(Second, first, second, c.viewRect, c.fit, c.fitMode);
    const cv::Mat split = viewOf(Split, first, second, c.viewRect, c.fit,
                                 c.fitMode, c.at, c.across);
    ASSERT_EQ(split.size(), alone1.size());
    const int divider = dividerAt(split.size(), c.at, c.across);
    const int length = c.across ? split.rows : split.cols;
    ASSERT_GT(divider, 0);
    ASSERT_LT(divider, length);
    EXPECT_TRUE(same(part(split, 0, divider, c.across),
                     part(alone1, 0, divider, c.across)));
    EXPECT_TRUE(same(part(split, divider + 1, length, c.across),
                     part(alone2, divider + 1, length, c.across)));
    const cv::Mat line = part(split, divider, divider + 1, c.across);
    const cv::Mat under = part(alone2, divider, divider + 1, c.across);
    EXPECT_FALSE(same(line, under));
    cv::Mat halved;
    under.convertTo(halved, CV_16S, 0.5);
    cv::Mat shown;
    line.convertTo(shown, CV_16S);
    // Half the value under it, moved by half the range one way or the
    // other: what lies under the line can be read back from it.
    cv::Mat offset = shown - halved;
    cv::Mat lower = (offset >= -1) & (offset <= 1);
    cv::Mat upper = (offset >= 127) & (offset <= 129);
    const cv::Mat either = lower | upper;
    EXPECT_EQ(cv::countNonZero(either.reshape(1)),
              static_cast<int>(line.total() * 3));
  }
}

TEST(SplitView, TheDividerFollowsThePointerWithinThePicture) {
  const cv::Size shown(200, 100);
  struct Case {
    cv::Point2f pointer;
    bool across;
    int divider;
  };
  for (const Case& c :
       {Case{{50.0F, 10.0F}, false, 50}, Case{{50.0F, 10.0F}, true, 10},
        Case{{-30.0F, 10.0F}, false, 0}, Case{{260.0F, 140.0F}, true, 100}}) {
    EXPECT_EQ(dividerAt(shown, shareAt(shown, c.pointer, c.across), c.across),
              c.divider)
        << c.pointer << (c.across ? " across" : "");
  }
}

}  // namespace
}  // namespace drs
