/*
 * Checks the console line that reports progress and speed: the percentage is position over count,
 * kept within 0 to 100, and the rate is 1000 over the interval in milliseconds.
 */
#include "player/status.h"

#include <gtest/gtest.h>

#include <limits>

namespace drs {
namespace {

TEST(Status, FormatsPercentOfTheFirstVideoAndPassRate) {
  struct Case {
    double position;
    double count;
    double intervalMs;
    const char* line;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 5 of 1000 gives 0.50%, and 1000 / 33 gives 30.303030. The leading carriage return lets each
  // line overwrite the one before. NaN compares false with everything, so it needs its own row.
  for (const Case& c : {
           Case{1, 10, 40.0, "\rpercent: 10.00%  fps: 25.000000"},
           Case{5, 1000, 33.0, "\rpercent: 0.50%  fps: 30.303030"},
           Case{250, 250, 1000.0, "\rpercent: 100.00%  fps: 1.000000"},
           // unknown or broken counts and a zero interval stay readable
           Case{5, 0, 40.0, "\rpercent: 0.00%  fps: 25.000000"},
           Case{5, -1, 40.0, "\rpercent: 0.00%  fps: 25.000000"},
           Case{5, nan, 40.0, "\rpercent: 0.00%  fps: 25.000000"},
           Case{-3, 100, 40.0, "\rpercent: 0.00%  fps: 25.000000"},
           Case{2e15, 100, 40.0, "\rpercent: 100.00%  fps: 25.000000"},
           Case{1, 10, 0.0, "\rpercent: 10.00%  fps: 0.000000"},
       }) {
    EXPECT_EQ(formatStatus(c.position, c.count, c.intervalMs), c.line);
  }
}

}  // namespace
}  // namespace drs
