#include "present/number.h"

#include <cstddef>
#include <cstdio>

namespace drs {

std::string formatNumber(const char* format, double value) {
  constexpr std::size_t kLongest = 64;
  char text[kLongest];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace drs
