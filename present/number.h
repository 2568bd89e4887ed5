#pragma once
// Figures as text, for the console, the labels and the rows of metrics
// alike: one way of writing a number wherever it is read.

#include <string>

namespace drs {

// One figure as printf's `format` writes it, for the console and labels.
std::string formatNumber(const char* format, double value);

}  // namespace drs
