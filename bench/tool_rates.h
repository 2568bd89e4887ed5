#pragma once
// The outside tools the speed benchmark holds ours against, each timed as
// a whole process over a long run less a short one, so that what remains
// is its rate once it goes, without its start-up: mpv showing a pair side
// by side, and FFmpeg's own tool decoding both files to nothing at once.

#include <opencv2/core.hpp>
#include <string>

namespace drs::bench {

// mpv's pairs a second for the two clips side by side as one picture
// (hstack), as fast as it goes, in a window of the size given, through the
// output that works under Xvfb; 0 where it does not run.
double mpvSideBySideRate(const std::string& first, const std::string& second,
                         cv::Size shown, int frames);

// The ffmpeg tool's pairs a second decoding both clips of `frames` frames
// at once, each to a null output, with its own choice of threads; 0 where
// it does not run.
double ffmpegDecodeRate(const std::string& first, const std::string& second,
                        int frames);

}  // namespace drs::bench
