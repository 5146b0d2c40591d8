#pragma once
// The built zarnik-cli run against simulated units served in this process:
// the run (exit code, output, time), a unit on TCP or a pseudo-terminal, and
// the parameter memory of a unit for before/after comparisons.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>

#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"

namespace clirun {

inline QString cliBin() {
  const QString env = qEnvironmentVariable("ZL_CLI_BIN");
  return env.isEmpty() ? QStringLiteral(ZL_CLI_BIN_PATH) : env;
}

struct CliResult {
  int code = -1;
  bool crashed = false;
  QString out, err;
  qint64 ms = 0;
};

// Environment of a run: the program's own plus extra "NAME=value" entries;
// a "NAME=" entry removes NAME.
inline QProcessEnvironment environment(const QStringList& extra) {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& kv : extra) {
    const int eq = kv.indexOf(QLatin1Char('='));
    if (kv.mid(eq + 1).isEmpty()) e.remove(kv.left(eq));
    else e.insert(kv.left(eq), kv.mid(eq + 1));
  }
  return e;
}

// What an ended run left: its code, output and time.
inline CliResult collect(QProcess& p, const QElapsedTimer& t) {
  CliResult r;
  r.ms = t.elapsed();
  r.crashed = p.exitStatus() != QProcess::NormalExit;
  r.code = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

inline CliResult finish(QProcess& p, const QElapsedTimer& t, int timeoutMs) {
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return collect(p, t);
}

inline CliResult run(const QStringList& args, const QStringList& env = {}, int timeoutMs = 120000) {
  QProcess p;
  p.setProcessEnvironment(environment(env));
  QElapsedTimer t;
  t.start();
  p.start(cliBin(), args);
  if (!p.waitForStarted(5000)) return {};
  return finish(p, t, timeoutMs);
}

// Runs zarnik-cli to its end while this thread's event loop keeps going (a
// window of the test may be polling its own unit meanwhile); tick is called
// while it runs.
inline CliResult runLooping(const QStringList& args, const QStringList& env = {},
                            const std::function<void()>& tick = nullptr, int timeoutMs = 120000) {
  QProcess p;
  p.setProcessEnvironment(environment(env));
  QElapsedTimer t;
  t.start();
  p.start(cliBin(), args);
  if (!p.waitForStarted(5000)) return {};
  const bool ended = zltest::waitFor(
      [&] {
        if (tick) tick();
        return p.state() == QProcess::NotRunning;
      },
      timeoutMs);
  if (!ended) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return collect(p, t);
}

enum class Wire { Tcp, Pty };

// A simulated unit served in this process.
class SimOnWire {
 public:
  SimOnWire(SimKind kind, const char* version, Wire wire, const SimFaults& faults = {})
      : unit_(options(kind, version)), server_(unit_), wire_(wire) {
    server_.setFaults(faults);
    ok_ = wire == Wire::Tcp ? server_.startTcp(0) : server_.startPty();
  }
  ~SimOnWire() { server_.stop(); }
  bool ok() const { return ok_; }
  QString address() const {
    return wire_ == Wire::Tcp ? QStringLiteral("127.0.0.1:%1").arg(server_.port()) : server_.slavePath();
  }
  QStringList args() const {
    return {wire_ == Wire::Tcp ? QStringLiteral("--tcp") : QStringLiteral("--port"), address()};
  }
  SimUnit& unit() { return unit_; }
  SimServer& server() { return server_; }
  int frames() const { return server_.framesReceived(); }

 private:
  static SimOptions options(SimKind kind, const char* version) {
    SimOptions o;
    o.kind = kind;
    o.version = QLatin1String(version);
    o.eventIntervalMs = 0;
    return o;
  }
  SimUnit unit_;
  SimServer server_;
  Wire wire_;
  bool ok_ = false;
};

// The unit's parameter memories: the transfer block, the local-network
// record and the Ethernet board's record.
struct ParamMemory {
  QByteArray block, ln, tcp;
  bool operator==(const ParamMemory& o) const { return block == o.block && ln == o.ln && tcp == o.tcp; }
};

inline ParamMemory paramMemory(SimUnit& u) {
  ParamMemory m;
  m.block = u.hostRam(RAM_PARAM_BLOCK, u.profile().paramBlockCount());
  m.ln = u.hostRam(RAM_LOCAL_NET, 13);
  const TPARAMTCP t = u.paramTcp();
  m.tcp = QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
  return m;
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& b) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

}  // namespace clirun
