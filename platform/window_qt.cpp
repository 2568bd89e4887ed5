// The vision library's window under Qt: its view zooms and pans on the
// wheel and on shortcuts of its own, which only one of the two videos
// would follow, and once a click has given it the focus it keeps the
// arrows for its own scrolling. An event filter on the application takes
// those events before the view sees them. Qt delivers events to a filter
// only through an override of QObject::eventFilter, hence the one class
// here.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QString>
#include <QWheelEvent>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace drs {
namespace {

// The angle of one notch of a wheel, in Qt's eighths of a degree.
constexpr int kNotchAngle = 120;

class ViewGuard : public QObject {
 public:
  explicit ViewGuard(WindowSinks sinks) : sinks_(std::move(sinks)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return routeKey(watched, *static_cast<QKeyEvent*>(event));
      case QEvent::Close:
        tellOfClose(watched);
        return false;
      case QEvent::Wheel:
        takeWheel(*static_cast<QWheelEvent*>(event));
        return true;
      case QEvent::ShortcutOverride:
        // Accepted, the key reaches the window as a plain key press.
        event->accept();
        return true;
      case QEvent::Shortcut:
        return true;
      default:
        return false;
    }
  }

 private:
  // The library reads keys at its window alone, while the focus may be on
  // a part of it (the view, after a click) that keeps some keys for
  // itself: a key that comes to a part is posted to the window instead.
  // The library keeps one key for its wait to read, and a second press
  // before that read would take its place: a press that comes while one
  // is unread is posted again, to arrive after the read.
  bool routeKey(QObject* watched, const QKeyEvent& key) const {
    if (!sinks_.keyPressed || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && sinks_.keyPressed()) return false;
    QCoreApplication::postEvent(
        widget->window(),
        new QKeyEvent(key.type(), key.key(), key.modifiers(),
                      key.nativeScanCode(), key.nativeVirtualKey(),
                      key.nativeModifiers(), key.text(), key.isAutoRepeat(),
                      key.count()));
    return true;
  }

  // The close button's own event, which tells of it whatever the window's
  // visibility reads then.
  void tellOfClose(QObject* watched) const {
    if (sinks_.closed && isWindow(watched)) sinks_.closed();
  }

  static bool isWindow(QObject* watched) {
    return watched->isWidgetType() &&
           static_cast<QWidget*>(watched)->isWindow();
  }

  void takeWheel(const QWheelEvent& wheel) const {
    const int steps = wheel.angleDelta().y() / kNotchAngle;
    if (steps == 0) return;
    const QPointF at = wheel.position();
    sinks_.wheel({static_cast<float>(at.x()), static_cast<float>(at.y())},
                 steps);
  }

  WindowSinks sinks_;
};

// Messages go to standard error as Qt's own handler writes them; after a
// fatal one, which Qt would end in abort(), the program ends plainly.
void reportWindowSystemFailure(QtMsgType type,
                               const QMessageLogContext& /*context*/,
                               const QString& message) {
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  if (type != QtFatalMsg) return;
  std::fflush(stderr);
  std::fputs(kNoWindowMessage, stdout);
  std::fflush(stdout);
  std::_Exit(kNoWindowStatus);
}

// What Qt says while its application starts, before the program knows
// that both videos open: written once the window is to open, and never
// where the program ends on a video that did not open, whose console
// stays as it was.
struct HeldMessages {
  std::mutex mutex;
  std::vector<std::string> lines;
};

HeldMessages& heldMessages() {
  static HeldMessages held;  // Qt's handler is a plain function
  return held;
}

void writeHeldMessages() {
  HeldMessages& held = heldMessages();
  const std::lock_guard<std::mutex> lock(held.mutex);
  for (const std::string& line : held.lines)
    std::fprintf(stderr, "%s\n", line.c_str());
  held.lines.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext& context,
                 const QString& message) {
  if (type == QtFatalMsg) {
    writeHeldMessages();
    reportWindowSystemFailure(type, context, message);
    return;
  }
  HeldMessages& held = heldMessages();
  const std::lock_guard<std::mutex> lock(held.mutex);
  held.lines.emplace_back(message.toLocal8Bit().constData());
}

}  // namespace

void endPlainlyWithoutWindowSystem() {
  qInstallMessageHandler(reportWindowSystemFailure);
  writeHeldMessages();
}

void startWindowSystem() {
  if (QCoreApplication::instance() != nullptr) return;
  qInstallMessageHandler(holdMessage);
  // The window draws no OpenGL, and Qt's X11 plugin would otherwise load
  // the GL drivers for its first window (here the software one, with its
  // compiler: 45 ms of a start). A setting of the user's stays.
  setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  // The application keeps a reference to its arguments for its lifetime,
  // which is the process's, as the library's own application would be;
  // the library takes this one as its own.
  static int argumentCount = 1;
  static char noName[] = "";
  static char* arguments[] = {noName, nullptr};
  static const QApplication* const application =
      new QApplication(argumentCount, arguments);
  (void)application;
}

bool keepWindowViewOurs(WindowSinks sinks) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  // The application owns the guard from now on.
  auto* guard = new ViewGuard(std::move(sinks));
  guard->setParent(application);
  application->installEventFilter(guard);
  return true;
}

// The library holds the keys that Qt delivers, and the guard tells of
// each, for a wait to read.
int deliverWindowEvents() {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::processEvents();
  return kNoKeyDelivered;
}

bool deliveryReadsKeys() { return false; }

// The library's own closing of its windows leaves them on the screen
// until its next wait, which never comes.
void hideWindowsNow() {
  if (QApplication::instance() == nullptr) return;
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  QCoreApplication::processEvents();
  QCoreApplication::flush();
}

}  // namespace drs
