#pragma once
// Start-up measurement: with ZL_STARTUP_MARK set in the environment the
// program prints "shown <ns>" (CLOCK_MONOTONIC, nanoseconds) on standard
// output the moment its main window is first exposed on screen, and quits.
// bench/startup_bench starts the program with it; the bare Qt window of the
// benchmarks uses the same header so that both are measured alike.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace startup_mark {

class ExposeWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!done_ && e->type() == QEvent::Expose) {
      auto* w = qobject_cast<QWindow*>(o);
      if (w && w->isExposed()) {
        done_ = true;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("shown %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  bool done_ = false;
};

inline bool wanted() { return !qEnvironmentVariableIsEmpty("ZL_STARTUP_MARK"); }

// Call before the window is shown; does nothing unless ZL_STARTUP_MARK is set.
inline void watch(QWidget& window) {
  if (!wanted()) return;
  window.winId();  // makes the native window, so that its expose can be watched
  if (QWindow* w = window.windowHandle()) w->installEventFilter(new ExposeWatch(w));
}

}  // namespace startup_mark
