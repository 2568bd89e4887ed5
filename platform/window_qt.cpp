// The vision library's window under Qt: its view zooms and pans on the
// wheel and on shortcuts of its own, which only one of the two videos
// would follow. An event filter on the application takes those events
// before the view sees them. Qt delivers events to a filter only through
// an override of QObject::eventFilter, hence the one class here.

#include <QApplication>
#include <QEvent>
#include <QWheelEvent>
#include <utility>

#include "platform/platform.h"

namespace drs {
namespace {

// The angle of one notch of a wheel, in Qt's eighths of a degree.
constexpr int kNotchAngle = 120;

class ViewGuard : public QObject {
 public:
  explicit ViewGuard(WheelSink onWheel) : onWheel_(std::move(onWheel)) {}

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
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
  void takeWheel(const QWheelEvent& wheel) {
    const int steps = wheel.angleDelta().y() / kNotchAngle;
    if (steps == 0) return;
    const QPointF at = wheel.position();
    onWheel_({static_cast<float>(at.x()), static_cast<float>(at.y())}, steps);
  }

  WheelSink onWheel_;
};

}  // namespace

bool keepWindowViewOurs(WheelSink onWheel) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  // The application owns the guard from now on.
  auto* guard = new ViewGuard(std::move(onWheel));
  guard->setParent(application);
  application->installEventFilter(guard);
  return true;
}

}  // namespace drs
