#pragma once
// What --align and --pair=matched find before a run starts: the offset,
// told on the console and used as --offset would be, or the frame-by-frame
// match with its drops and repeats.

#include <iosfwd>

#include "app/options.h"
#include "platform/progress.h"

namespace drs {

// Sets the options' offset (and, matched, their map) from what is found;
// false, once the console has been told why, where nothing is found.
// Both paths must be given.
bool findPairingAtStart(Options& options, std::ostream& console);

// A long wait's bar on standard error where it is a terminal; nothing
// elsewhere.
ProgressReport terminalBar();

}  // namespace drs
