// The strip's words and places: its time axis, its legend, the readout
// of the pair under the pointer and the marks, as pure functions; and the
// words of a long wait's progress.
#include "present/strip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/progress.h"
#include "present/strip_text.h"

namespace drs {
namespace {

// Each tick of the axis at the column of the pair shown at its second,
// the first video's frames at their rate, spaced so that labels fit.
TEST(StripAxis, TicksStandAtTheirSecondsColumns) {
  struct Case {
    FrameIndex pairs;
    double rate;
    int width;
    std::vector<int> columns;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      // 8 s over 320 columns: 40 a second, so every 2 s.
      {200, 25.0, 320, {0, 80, 160, 240}, {"0 s", "2 s", "4 s", "6 s"}},
      // NTSC's rate: the second's pair is the nearest frame, 30 of 29.97.
      {100,
       30000.0 / 1001.0,
       640,
       {0, 192, 384, 576},
       {"0 s", "1 s", "2 s", "3 s"}},
      // An hour over 1000 columns: every 5 minutes, in minutes.
      {90000,
       25.0,
       1000,
       {0, 83, 166, 250},
       {"0:00", "5:00", "10:00", "15:00"}},
      // Two hours: hours shown.
      {180000,
       25.0,
       400,
       {0, 100, 200, 300},
       {"0:00", "30:00", "1:00:00", "1:30:00"}},
      // No rate known: no axis to draw.
      {100, 0.0, 320, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<AxisTick> ticks = axisTicks(c.pairs, c.rate, c.width);
    ASSERT_GE(ticks.size(), c.columns.size()) << c.pairs << " at " << c.rate;
    if (c.columns.empty()) {
      EXPECT_TRUE(ticks.empty());
    }
    for (std::size_t at = 0; at < c.columns.size(); ++at) {
      EXPECT_EQ(ticks[at].column, c.columns[at]) << c.pairs << " tick " << at;
      EXPECT_EQ(ticks[at].label, c.labels[at]) << c.pairs << " tick " << at;
    }
    for (std::size_t at = 1; at < ticks.size(); ++at)
      EXPECT_GE(ticks[at].column - ticks[at - 1].column, 80)
          << "room for a label";
  }
}

// The column under the pointer tells the time of the pair it shows.
TEST(StripAxis, AColumnsSecondsAreItsFirstPairsTime) {
  struct Case {
    int column;
    FrameIndex pairs;
    int width;
    double rate;
    double seconds;
  };
  for (const Case& c : std::vector<Case>{{0, 200, 320, 25.0, 0.0},
                                         {80, 200, 320, 25.0, 2.0},
                                         {319, 200, 320, 25.0, 199 / 25.0},
                                         {1, 10, 320, 25.0, 1 / 25.0},
                                         {500, 90000, 1000, 25.0, 1800.0}}) {
    EXPECT_DOUBLE_EQ(columnSeconds(c.column, c.pairs, c.width, c.rate),
                     c.seconds)
        << c.column << " of " << c.width;
  }
}

// The legend names the curve and its scale, and says so where there is
// no figure yet, never a scale over nothing.
TEST(StripLegend, NamesTheCurveItsScaleAndWhatIsMissing) {
  struct Case {
    std::optional<StripScale> scale;
    bool measuring;
    std::vector<StripMark> marks;
    std::string legend;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true, {}, "PSNR-Y: measuring..."},
      {std::nullopt, false, {}, "PSNR-Y: no figures yet"},
      {StripScale{31.0, 45.0}, false, {}, "PSNR-Y 31 to 45 dB"},
      {StripScale{31.0, 45.0}, true, {}, "PSNR-Y 31 to 45 dB, measuring..."},
      {StripScale{20.0, 38.0},
       false,
       {{5, StripMarkKind::Damaged}, {3, StripMarkKind::Dropped}},
       "PSNR-Y 20 to 38 dB   dropped (red)   damaged (magenta)"},
      {std::nullopt,
       false,
       {{1, StripMarkKind::Repeated}},
       "PSNR-Y: no figures yet   repeated (blue)"},
  };
  for (const Case& c : cases) {
    LegendFacts facts;
    facts.scale = c.scale;
    facts.measuring = c.measuring;
    facts.marks = c.marks;
    EXPECT_EQ(stripLegend(facts), c.legend);
  }
}

TEST(StripReadout, NamesBothFramesAndTheFigures) {
  PairReadout measured;
  measured.pair = 12;
  measured.first = 12;
  measured.second = 14;
  measured.psnrY = 41.234F;
  measured.ssimY = 0.98766F;
  EXPECT_EQ(pairReadoutText(measured),
            "pair 12: [1] frame 12  [2] frame 14  PSNR-Y 41.23 dB  SSIM-Y "
            "0.9877");
  PairReadout waiting;
  waiting.pair = 3;
  waiting.first = 5;
  waiting.second = kIndexUnknown;
  EXPECT_EQ(pairReadoutText(waiting),
            "pair 3: [1] frame 5  [2] no frame  not measured yet");
}

// Marks stand at their pairs' columns, one a column and kind, and none
// for a pair beyond the strip.
TEST(StripMarks, StandAtTheirPairsColumns) {
  const std::vector<StripMark> marks =
      stripMarks({{0, StripMarkKind::Dropped},
                  {150, StripMarkKind::Damaged},
                  {151, StripMarkKind::Damaged},
                  {199, StripMarkKind::Repeated},
                  {200, StripMarkKind::Dropped},
                  {-1, StripMarkKind::Dropped}},
                 200, 100);
  ASSERT_EQ(marks.size(), 3U);
  EXPECT_EQ(marks[0].column, 0);
  EXPECT_EQ(marks[0].kind, StripMarkKind::Dropped);
  EXPECT_EQ(marks[1].column, 75);
  EXPECT_EQ(marks[1].kind, StripMarkKind::Damaged);
  EXPECT_EQ(marks[2].column, 99);
  EXPECT_EQ(marks[2].kind, StripMarkKind::Repeated);
}

// A damaged pair's mark crosses the whole plot at its column, and a
// drop's stands at the top: both in colours no bar or hatch has.
TEST(StripMarks, AreDrawnAtTheirColumns) {
  StripDrawing drawing;
  drawing.worstByColumn.assign(100, 40.0F);
  drawing.scale = StripScale{30.0, 45.0};
  drawing.marks = {{60, StripMarkKind::Damaged}, {80, StripMarkKind::Dropped}};
  cv::Mat strip(kStripRows, 100, CV_8UC3);
  drawStrip(drawing, strip);
  const cv::Vec3b magenta = strip.at<cv::Vec3b>(kStripPlotRows / 2, 60);
  EXPECT_GT(magenta[0], 200);
  EXPECT_LT(magenta[1], 100);
  EXPECT_GT(magenta[2], 200);
  const cv::Vec3b red = strip.at<cv::Vec3b>(1, 80);
  EXPECT_LT(red[0], 100);
  EXPECT_GT(red[2], 200);
  const cv::Vec3b bar = strip.at<cv::Vec3b>(kStripPlotRows - 2, 70);
  EXPECT_EQ(bar, cv::Vec3b(170, 170, 170)) << "a bar where no mark is";
}

TEST(ProgressWords, TheLabelAndTheBar) {
  EXPECT_EQ(progressText({"Aligning", 0.4}), "Aligning... 40 %");
  EXPECT_EQ(progressText({"Indexing", -1.0}), "Indexing...");
  EXPECT_EQ(progressText({"Measuring", 1.5}), "Measuring... 100 %");
  EXPECT_EQ(progressBar({"Measuring", 0.4}),
            "\r[################........................]  40%");
  EXPECT_EQ(progressBar({"Indexing", -1.0}), "") << "no bar where not known";
}

}  // namespace
}  // namespace drs
