#pragma once
// Small helpers shared by the test programs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace zltest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
// The thread sleeps until an event comes; a 5 ms timer wakes it besides, so
// that what no event announces (other processes, files, other threads) is
// looked at again.
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  if (pred()) return true;
  QElapsedTimer t;
  t.start();
  QTimer wake;
  wake.setObjectName(QStringLiteral("zltest-wake"));  // not the program's: tests that count timers skip it
  wake.start(5);
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return pred();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs the event loop for ms milliseconds, sleeping while nothing happens.
inline void settle(int ms) {
  QElapsedTimer t;
  t.start();
  QTimer wake;
  wake.setObjectName(QStringLiteral("zltest-wake"));
  wake.start(5);
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The program and the simulator executables built with the tests
// (ZL_APP_BIN / ZL_SIM_BIN in the environment override them).
inline QString appBin() {
  const QString env = qEnvironmentVariable("ZL_APP_BIN");
#ifdef ZL_APP_BIN_PATH
  return env.isEmpty() ? QStringLiteral(ZL_APP_BIN_PATH) : env;
#else
  return env;
#endif
}
inline QString simBin() {
  const QString env = qEnvironmentVariable("ZL_SIM_BIN");
#ifdef ZL_SIM_BIN_PATH
  return env.isEmpty() ? QStringLiteral(ZL_SIM_BIN_PATH) : env;
#else
  return env;
#endif
}

}  // namespace zltest
