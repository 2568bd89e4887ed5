#pragma once
// Lays the shown rectangle of both frames out into the picture the window
// shows, in the layout of the current view.

#include <functional>
#include <opencv2/core.hpp>
#include <optional>

#include "frame/beside.h"
#include "frame/convert.h"
#include "frame/frame.h"
#include "present/view.h"

namespace drs {

// The size at which the picture of a given full size is shown; the full
// size itself where pictures are shown as they are.
using FitPicture = std::function<cv::Size(cv::Size full)>;

// The composition of a pair of frames of these sizes in `viewMode`, with
// `viewRect` of the common size cut from both as `fitMode` brings them to
// it, composed at the size that `fit` gives: both slots scaled alike. A
// view outside 1 to 6 composes nothing.
Composition compositionFor(int viewMode, const cv::Rect& viewRect,
                           cv::Size frame1, cv::Size frame2,
                           const FitPicture& fit, int fitMode = Scale);

// The whole picture of a view, unzoomed, for frames of the common size;
// empty for a view outside 1 to 6.
cv::Size wholeSize(int viewMode, cv::Size common);

// Where on the videos a point of the picture composed as `how` lies, in
// their common size's pixels; nothing outside them (an odd pixel left
// over, or below the picture).
std::optional<cv::Point2f> videoPointAt(const Composition& how, cv::Point2f at);

// Fills display as `how` says from the two frames at their own sizes
// (keeping its memory while its size stays), each converted by its own of
// `converters`; in the views of both, slot1 and slot2 become the frames'
// places in it, and any odd pixel left over is black. A view outside 1 to
// 6 leaves display as it was.
void composeFrames(const Composition& how, const Frame& frame1,
                   const Frame& frame2, ConverterPair& converters,
                   cv::Mat& display, cv::Mat& slot1, cv::Mat& slot2);
// The same, the second video converted on `beside` while the caller's
// thread converts the first: what composes pair after pair keeps one.
void composeFrames(const Composition& how, const Frame& frame1,
                   const Frame& frame2, ConverterPair& converters,
                   BesideThread& beside, cv::Mat& display, cv::Mat& slot1,
                   cv::Mat& slot2);

}  // namespace drs
