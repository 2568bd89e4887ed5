/*
 * Writes figures through snprintf into 64-byte buffers, which cut longer text at 63 characters,
 * and spells infinite decibels itself, by their sign, whatever number of decimals is asked for.
 */
#include "present/number.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace drs {

std::string formatNumber(const char* format, double value) {
  constexpr std::size_t kLongest = 64;
  char text[kLongest];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string formatDecibels(double decibels, int decimals) {
  if (std::isinf(decibels)) return decibels > 0.0 ? "inf" : "-inf";
  constexpr std::size_t kLongest = 64;
  char text[kLongest];
  std::snprintf(text, sizeof text, "%.*f", decimals, decibels);
  return text;
}

}  // namespace drs
