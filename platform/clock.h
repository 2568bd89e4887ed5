#pragma once
// Time as the program reads it: a clock that tests can drive by hand, and
// the real one.

#include <functional>

namespace drs {

constexpr double kMsPerSecond = 1000.0;

struct Clock {
  std::function<double()> now;  // a tick reading
  double ticksPerSecond = 1.0;
};

// The library's tick counter, which its own timed waits go by.
Clock systemClock();

// The real clock's reading now, in milliseconds.
double clockMs();

}  // namespace drs
