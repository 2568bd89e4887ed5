#pragma once
// Runs the real program in a real window on the X display: standard input
// from a text, its console output kept in files, keys sent and the window
// captured with the X tools that a person's desktop would have.

#include <sys/types.h>

#include <chrono>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures/tempdir.h"
#include "tests/wait_until.h"

namespace drs::e2e {

constexpr double kStartSeconds = 20.0;  // sanitizer builds start slowly
constexpr int kKilled = -1000;          // the status of a run that was ended

struct Finished {
  int status;  // the exit status, kKilled when it had to be ended
  std::string out;
  std::string err;
};

class Session {
 public:
  Session(std::vector<std::string> arguments, const std::string& input = "");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The program's visible window, once it has one that takes keys.
  std::optional<std::string> waitForWindow(double seconds = kStartSeconds);
  static std::string windowName(const std::string& window);
  static void sendKeys(const std::string& window, const std::string& keys);
  // Keys as a person drums them: delayMs apart, whatever the program does.
  static void typeKeys(const std::string& window, const std::string& keys,
                       int delayMs);
  // The mouse wheel turned over a point of the window, `notches` away
  // from the viewer (toward, where negative).
  static void wheel(const std::string& window, cv::Point at, int notches);
  // The pointer moved to a point of the window, no button held.
  static void point(const std::string& window, cv::Point at);
  // The left button clicked at a point of the window.
  static void click(const std::string& window, cv::Point at);
  // The left button pressed at one point, the mouse moved, and released.
  static void drag(const std::string& window, cv::Point from, cv::Point to);
  // As a person clicks its close button: the window system's word to
  // close, as a window manager sends it.
  static void closeWindow(const std::string& window);
  // As a person drags its corner to this size.
  static void resizeWindow(const std::string& window, cv::Size size);
  // The window's picture, tried again where a capture fails, until the
  // time runs out: then empty.
  cv::Mat capture(const std::string& window) const;
  // Captures until the picture satisfies the test, or the time runs out;
  // returns the last capture.
  template <typename Test>
  cv::Mat captureUntil(const std::string& window, Test test,
                       double seconds = 10.0) const;

  std::string out() const;
  // Waits until the console output holds the text; false past the time.
  bool waitForOutput(const std::string& text,
                     double seconds = kStartSeconds) const;
  // Waits for the program to end by itself, and ends it past the time.
  Finished finish(double seconds = kStartSeconds);

 private:
  bool exited(int& status);
  void spawn();
  void tellEndedWithoutWindow() const;
  // One capture, or none where the capture tool failed or ran out of time.
  cv::Mat captureOnce(const std::string& window) const;

  std::vector<std::string> arguments_;
  fixtures::TempDir dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Whether the tests can run here: an X display and the X tools.
bool haveDisplay();
double secondsSince(double start);
double nowSeconds();
// Short beside any wait of a test, long beside a look at a file or window.
constexpr std::chrono::milliseconds kLookEvery(50);

// Waits until the test holds, or the time runs out; whether it held.
template <typename Test>
bool waitUntil(Test test, double seconds) {
  return testing::waitUntil(
      test,
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::duration<double>(seconds)),
      kLookEvery);
}

template <typename Test>
cv::Mat Session::captureUntil(const std::string& window, Test test,
                              double seconds) const {
  cv::Mat last;
  waitUntil(
      [&] {
        cv::Mat picture = captureOnce(window);
        if (picture.empty()) return false;
        last = picture;
        return test(last);
      },
      seconds);
  return last;
}

}  // namespace drs::e2e
