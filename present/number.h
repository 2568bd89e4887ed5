#pragma once
// Figures as text, for the console, the labels and the rows of metrics
// alike: one way of writing a number wherever it is read.

#include <string>

namespace drs {

// One figure as printf's `format` writes it, for the console and labels.
std::string formatNumber(const char* format, double value);

// Decibels to two decimals, as the labels and the console show them, or
// to four, as the rows of metrics keep them; "inf" for identical pictures.
constexpr int kShownDecimals = 2;
constexpr int kKeptDecimals = 4;
std::string formatDecibels(double decibels, int decimals = kShownDecimals);

}  // namespace drs
