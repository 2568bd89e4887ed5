// What a picture costs the Win32 window, per picture shown and painted: the
// library's way (imshow copies it into a bottom-up 24-bit bitmap, flips it,
// and the next poll paints it) against handing the picture's own pixels to
// the window's device context, top-down, as 24 bits and as 32. A prototype
// to decide whether drawing of our own would pay: the program has none.
// Windows only (and wine): build-windows/dualreelscope_draw_bench.exe.

#include <opencv2/highgui/highgui_c.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The speed benchmark's 1080p pair side by side in a 1920x1080 screen.
constexpr int kWidth = 1632;
constexpr int kHeight = 459;
constexpr int kPictures = 300;
constexpr int kSettleMs = 200;  // for the window to come up
constexpr int kRgbBits = 24;
constexpr int kRgbxBits = 32;
constexpr char kTitle[] = "draw bench";

double nowMs() {
  constexpr double kMsPerSecond = 1000.0;
  return static_cast<double>(cv::getTickCount()) * kMsPerSecond /
         cv::getTickFrequency();
}

// A negative height tells of rows from the top down, as a cv::Mat holds
// them; rows must be whole 32-bit words, as these are.
void drawOwn(HWND window, const cv::Mat& picture, int bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.cols;
  info.bmiHeader.biHeight = -picture.rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  HDC context = GetDC(window);
  SetDIBitsToDevice(context, 0, 0, picture.cols, picture.rows, 0, 0, 0,
                    picture.rows, picture.data, &info, DIB_RGB_COLORS);
  GdiFlush();
  ReleaseDC(window, context);
}

double msPerPicture(const std::function<void()>& showOne) {
  const double start = nowMs();
  for (int picture = 0; picture < kPictures; ++picture) {
    showOne();
    cv::pollKey();
  }
  return (nowMs() - start) / kPictures;
}

}  // namespace

int main() {
  cv::Mat picture(kHeight, kWidth, CV_8UC3);
  cv::randu(picture, 0, 255);
  cv::namedWindow(kTitle, cv::WINDOW_AUTOSIZE);
  cv::imshow(kTitle, picture);
  cv::waitKey(kSettleMs);
  auto* window = static_cast<HWND>(cvGetWindowHandle(kTitle));
  if (window == nullptr) {
    std::printf("no window\n");
    return 1;
  }
  const double library = msPerPicture([&] { cv::imshow(kTitle, picture); });
  const double own24 =
      msPerPicture([&] { drawOwn(window, picture, kRgbBits); });
  cv::Mat rgbx;
  const double own32 = msPerPicture([&] {
    cv::cvtColor(picture, rgbx, cv::COLOR_BGR2BGRA);
    drawOwn(window, rgbx, kRgbxBits);
  });
  std::printf("%dx%d, ms per picture shown and painted:\n", kWidth, kHeight);
  std::printf("library (imshow, poll) %8.3f\n", library);
  std::printf("own, 24 bits           %8.3f %6.2f of the library's\n", own24,
              own24 / library);
  std::printf("own, 32 bits converted %8.3f %6.2f of the library's\n", own32,
              own32 / library);
  return 0;
}
