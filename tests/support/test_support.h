#pragma once
// Small helpers shared by the test programs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace zltest {

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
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
