#pragma once
// Opening a video and turning its frames upright: what every open of a
// video file does, the first and any later one.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <string>

#include "frame/frame.h"

namespace drs {

// The cv::RotateFlags that make upright a picture that a file says is
// turned by this angle counter-clockwise (as FFmpeg's display matrix and
// the library's reading of it give it), kNoTurn for none or an angle that
// is no quarter turn.
int turnForAngle(double counterClockwiseDegrees);

// Opens the file with the first of the library's back ends that takes it,
// in the library's own order, leaving out GStreamer: on files that it
// cannot play (an audio file, say) it fills the console with its
// complaints, or waits forever. Turns the library's own rotation off and
// gives, in `turn`, the cv::RotateFlags that make the frames upright as
// the file's rotation asks (kNoTurn for none). False when no back end
// opens it.
bool openCapture(cv::VideoCapture& capture, const std::string& path, int& turn);

// Reads the next frame into `picture` (reusing its memory), turned
// upright; a turned frame is decoded into `scratch` first. False where no
// frame came.
bool readUpright(cv::VideoCapture& capture, int turn, cv::Mat& scratch,
                 cv::Mat& picture);

}  // namespace drs
