// zarnik-sim: a simulated ZOD "Зарник" unit on a TCP port and/or a pseudo-terminal.
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "sim_server.h"
#include "sim_unit.h"

namespace {

// Goes to standard output for --help and to standard error after each error reported by fail().
// The option names and defaults here are plain text with no tie to the parser, so a new option or
// a changed default needs an edit here as well as in the code.
const char kUsage[] =
    "Usage: zarnik-sim [options]\n"
    "  --kind tx|rx            unit kind (default tx)\n"
    "  --version X.Y           firmware version, e.g. 7.0, 6.3, 5.8, 4.5 (default 7.0)\n"
    "  --tcp PORT              serve TCP on PORT (0 = any free port)\n"
    "  --bind ADDR             IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port-file FILE        write the TCP port number to FILE once listening\n"
    "  --pty                   serve a pseudo-terminal; its device path is the first output line\n"
    "  --service-code N        code that takes the unit out of service (default 9273)\n"
    "  --event-interval MS     mean time between spontaneous events, 0 = none (default 20000)\n"
    "  --history N             events stored at start (default 160 for 7.0, 50 for older)\n"
    "  --fram-samples N        good measurement samples in FRAM (default 200)\n"
    "  --steady                the measured levels hold still (no noise between contexts)\n"
    "  --fram-bad-tail         the slot after the last sample fails its CRC (default: empty)\n"
    "  --seed N                seed of the event and fault generators (default 1)\n"
    "  --start-time T          the unit's clock at start: yyyy-MM-ddThh:mm:ss (local time) or\n"
    "                          ms since the epoch (default: now); with --seed, units started\n"
    "                          alike hold the same journals, samples and clock\n"
    "  --selection per-journal|shared\n"
    "                          a new/all tail selection (function 86) holds for the journal\n"
    "                          its address names, or for all three (default per-journal)\n"
    "  --repeat-block same|next\n"
    "                          a journal block read repeated at once gets the same block\n"
    "                          again, or the next one (default same)\n"
    "Line (replies on the pseudo-terminal and on TCP):\n"
    "  --baud N                replies take the time of a serial line of N bit/s, 8E2\n"
    "                          (12 bits a byte), arriving piece by piece (default: at once)\n"
    "  --latency MS            wait before each reply starts (default 0)\n"
    "  --trickle MS            replies go out one byte every MS ms, as a slow serial-to-Ethernet\n"
    "                          converter hands them on (default: off)\n"
    "  --min-gap MS            a request that comes sooner than MS after the last reply is\n"
    "                          ignored, as by a unit that needs a pause between exchanges (default 0)\n"
    "Faults (SPEC is a rate such as 0.2 or 20%, or a count N of the next replies):\n"
    "  --silence SPEC  --bad-crc SPEC  --split SPEC  --garbage SPEC  --slow SPEC  --drop SPEC\n"
    "  --split-chunks N (3)  --split-pause MS (40)  --garbage-bytes N (5)  --slow-ms MS (400)\n"
    "  --control               read commands from standard input while running: a fault line\n"
    "                          such as \"silence 0.5\" or \"split-pause 80\", \"faults off\",\n"
    "                          \"regime N\" (0 out of service, 1 ready, 2 in service), \"quit\"\n";

// Serves both the command line, which passes the option name without its leading dashes, and the
// control thread, which passes the first word of a line. It returns false for an unknown name or a
// value that does not parse. Ranges are not checked here: SimServer::deliver() raises the chunk
// and garbage counts to at least 2 and 1, and SimServer::pause() takes zero or a negative time as
// no wait.
bool setFault(SimFaults& f, const QString& name, const QString& value) {
  SimFaultRate* r = name == QLatin1String("silence")   ? &f.silence
                    : name == QLatin1String("bad-crc") ? &f.badCrc
                    : name == QLatin1String("split")   ? &f.split
                    : name == QLatin1String("garbage") ? &f.garbage
                    : name == QLatin1String("slow")    ? &f.slow
                    : name == QLatin1String("drop")    ? &f.drop
                                                       : nullptr;
  bool ok = true;
  if (r) {
    // Parsed into a separate optional first, so that a bad text leaves the former rate in place.
    const auto v = SimFaultRate::parse(value);
    if (!v) return false;
    *r = *v;
  } else if (name == QLatin1String("split-chunks")) {
    f.splitChunks = value.toInt(&ok);
  } else if (name == QLatin1String("split-pause")) {
    f.splitPauseMs = value.toInt(&ok);
  } else if (name == QLatin1String("garbage-bytes")) {
    f.garbageBytes = value.toInt(&ok);
  } else if (name == QLatin1String("slow-ms")) {
    f.slowMs = value.toInt(&ok);
  } else {
    return false;
  }
  return ok;
}

// "yyyy-MM-ddThh:mm:ss" in local time, or ms since the epoch; 0 when neither.
qint64 parseStartTime(const QString& text) {
  // The number is tried first. A date such as 2024-01-31T08:00:00 cannot be mistaken for one,
  // because the dashes make toLongLong() fail. As 0 is the failure result, the text "0" and
  // negative numbers are refused too.
  bool ok = false;
  const qint64 ms = text.toLongLong(&ok);
  if (ok) return ms > 0 ? ms : 0;
  const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddThh:mm:ss"));
  return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// Prints the reason, then the whole usage text, and returns the exit status, so that main() can
// leave with "return fail(...)".
int fail(const QString& text) {
  std::cerr << "zarnik-sim: " << text.toStdString() << "\n" << kUsage;
  return 2;
}

}  // namespace

// Works in a fixed order: options, signal mask, unit, servers, the optional control thread, then a
// wait for a signal. The exit status is 0 after --help or a signal, and 2 for a bad option or a
// failed start.
int main(int argc, char** argv) {
  SimOptions opt;
  SimFaults faults;
  SimPacing pacing;
  // -1 means that no TCP was asked for. 0 cannot serve as that mark, since it is a valid request
  // for any free port.
  int tcpPort = -1;
  bool usePty = false, control = false;
  QString bindAddr = QStringLiteral("127.0.0.1"), portFile;

  const QStringList args = [&] {
    QStringList l;
    for (int i = 1; i < argc; ++i) l << QString::fromLocal8Bit(argv[i]);
    return l;
  }();
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args[i];
    // Takes the next argument by moving the loop index on, so the loop does not see it again as an
    // option. When the option is the last argument it returns false and leaves i alone. Whatever
    // follows is taken as the value, even if it begins with dashes.
    auto value = [&](QString& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // Both bounds are allowed values. They also keep the casts at the call sites lossless: 65535
    // still fits uint16_t and 0xFFFFFFFF still fits uint32_t. On failure out may already be
    // overwritten, which does no harm because the callers leave through fail().
    auto number = [&](long long lo, long long hi, long long& out) {
      QString v;
      bool ok = false;
      if (!value(v)) return false;
      out = v.toLongLong(&ok);
      return ok && out >= lo && out <= hi;
    };
    QString v;
    long long n = 0;
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::cout << kUsage;
      return 0;
    } else if (a == QLatin1String("--kind")) {
      if (!value(v) || !SimProfile::parseKind(v)) return fail(QStringLiteral("--kind takes tx or rx"));
      // The same text was accepted by the test above, so the optional holds a value here.
      opt.kind = *SimProfile::parseKind(v);
    } else if (a == QLatin1String("--version")) {
      // make() is called only for its verdict and the profile is dropped. opt.kind may still be
      // the default if --kind comes later, but make() judges the version text alone, so the order
      // of the two options does not matter.
      if (!value(v) || !SimProfile::make(opt.kind, v)) return fail(QStringLiteral("--version takes X.Y, 4.0 to 7.9"));
      opt.version = v;
    } else if (a == QLatin1String("--tcp")) {
      if (!number(0, 65535, n)) return fail(QStringLiteral("--tcp takes a port number"));
      tcpPort = int(n);
    } else if (a == QLatin1String("--bind")) {
      if (!value(bindAddr)) return fail(QStringLiteral("--bind takes an address"));
    } else if (a == QLatin1String("--port-file")) {
      if (!value(portFile)) return fail(QStringLiteral("--port-file takes a file name"));
    } else if (a == QLatin1String("--pty")) {
      usePty = true;
    } else if (a == QLatin1String("--service-code")) {
      if (!number(0, 65535, n)) return fail(QStringLiteral("--service-code takes 0..65535"));
      opt.serviceCode = uint16_t(n);
    } else if (a == QLatin1String("--event-interval")) {
      if (!number(0, 86400000, n)) return fail(QStringLiteral("--event-interval takes milliseconds"));
      opt.eventIntervalMs = int(n);
    } else if (a == QLatin1String("--history")) {
      if (!number(0, 100000, n)) return fail(QStringLiteral("--history takes a count"));
      opt.historyEvents = int(n);
    } else if (a == QLatin1String("--fram-samples")) {
      if (!number(0, 8192, n)) return fail(QStringLiteral("--fram-samples takes 0..8192"));
      opt.framSamples = int(n);
    } else if (a == QLatin1String("--control")) {
      control = true;
    } else if (a == QLatin1String("--fram-bad-tail")) {
      opt.framBadTail = true;
    } else if (a == QLatin1String("--steady")) {
      opt.steadyReadings = true;
    } else if (a == QLatin1String("--seed")) {
      if (!number(0, 0xFFFFFFFFll, n)) return fail(QStringLiteral("--seed takes a number"));
      opt.seed = uint32_t(n);
    } else if (a == QLatin1String("--start-time")) {
      // The parsed time is stored inside the condition and then compared with 0, the failure
      // result of parseStartTime().
      if (!value(v) || (opt.startMs = parseStartTime(v)) == 0)
        return fail(QStringLiteral("--start-time takes yyyy-MM-ddThh:mm:ss or ms since the epoch"));
    } else if (a == QLatin1String("--selection")) {
      if (!value(v) || (v != QLatin1String("per-journal") && v != QLatin1String("shared")))
        return fail(QStringLiteral("--selection takes per-journal or shared"));
      // The check above lets only two words through, so anything but "shared" is "per-journal"
      // here.
      opt.journalSelection = v == QLatin1String("shared") ? SimJournalSelection::Shared : SimJournalSelection::PerJournal;
    } else if (a == QLatin1String("--repeat-block")) {
      if (!value(v) || (v != QLatin1String("same") && v != QLatin1String("next")))
        return fail(QStringLiteral("--repeat-block takes same or next"));
      opt.repeatedBlock = v == QLatin1String("next") ? SimRepeatedBlock::Next : SimRepeatedBlock::Same;
    } else if (a == QLatin1String("--baud")) {
      if (!number(50, 4000000, n)) return fail(QStringLiteral("--baud takes bit/s, 50..4000000"));
      pacing.baud = int(n);
    } else if (a == QLatin1String("--latency")) {
      if (!number(0, 60000, n)) return fail(QStringLiteral("--latency takes milliseconds, 0..60000"));
      pacing.latencyMs = int(n);
    } else if (a == QLatin1String("--trickle")) {
      if (!number(0, 1000, n)) return fail(QStringLiteral("--trickle takes milliseconds, 0..1000"));
      pacing.trickleMs = int(n);
    } else if (a == QLatin1String("--min-gap")) {
      if (!number(0, 60000, n)) return fail(QStringLiteral("--min-gap takes milliseconds, 0..60000"));
      pacing.minGapMs = int(n);
    } else if (a.startsWith(QLatin1String("--")) && value(v) && setFault(faults, a.mid(2), v)) {
      // a fault option
    } else {
      // Reached by a word without leading dashes, by a name that setFault() does not know, and by
      // a fault option whose value is absent or does not parse. value() may have moved i on by
      // then, but a still holds the option's name for the message.
      return fail(QStringLiteral("unknown or incomplete option %1").arg(a));
    }
  }
  // Tested after the loop, so that --tcp and --pty may stand anywhere among the options.
  if (tcpPort < 0 && !usePty) return fail(QStringLiteral("give --tcp PORT and/or --pty"));

  // SIGINT and SIGTERM are taken by sigwait below; every thread inherits the mask.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGTERM);
  // Has to come before startPty() and startTcp() create their threads. A thread with these signals
  // open could take SIGTERM with its default action, which ends the process without the orderly
  // stop below.
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  // Otherwise writing to a pipe whose reader has gone, such as standard output, would end the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared ahead of the servers, which keep a reference to it, so that it is destroyed after
  // them on each way out of main().
  SimUnit unit(opt);
  std::unique_ptr<SimServer> ptyServer, tcpServer;
  if (usePty) {
    ptyServer = std::make_unique<SimServer>(unit);
    // Faults and pacing are set before the start, so that the very first reply already follows
    // them.
    ptyServer->setFaults(faults);
    ptyServer->setPacing(pacing);
    if (!ptyServer->startPty()) return fail(QStringLiteral("pseudo-terminal: %1").arg(ptyServer->lastError()));
    // The pseudo-terminal is started before TCP, which makes its path the first output line.
    // std::endl flushes, so a script reading through a pipe gets the path at once.
    std::cout << ptyServer->slavePath().toStdString() << std::endl;
  }
  if (tcpPort >= 0) {
    tcpServer = std::make_unique<SimServer>(unit);
    tcpServer->setFaults(faults);
    tcpServer->setPacing(pacing);
    // A return from here destroys ptyServer, and its destructor stops and joins the thread already
    // running.
    if (!tcpServer->startTcp(uint16_t(tcpPort), bindAddr))
      return fail(QStringLiteral("TCP %1:%2: %3").arg(bindAddr).arg(tcpPort).arg(tcpServer->lastError()));
    if (!portFile.isEmpty()) {
      // QSaveFile writes to a temporary file and puts it in place at commit(), so a script waiting
      // for the file never finds it half written. The server is listening by now, and port() gives
      // the real number even for --tcp 0.
      QSaveFile f(portFile);
      if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(tcpServer->port()) + '\n') < 0 || !f.commit())
        return fail(QStringLiteral("cannot write %1").arg(portFile));
    }
    std::cout << "tcp " << bindAddr.toStdString() << ":" << tcpServer->port() << std::endl;
  }
  std::cerr << "zarnik-sim: " << (opt.kind == SimKind::Tx ? "Tx " : "Rx ") << unit.profile().versionText.toStdString()
            << " ready\n";

  // Run-time commands on standard input.
  if (control) std::thread([&unit, &ptyServer, &tcpServer, faults]() mutable {
    // The lambda owns a copy of the command-line faults, hence "mutable". Each accepted line
    // changes this copy, and the whole set is then handed to the servers, so settings from earlier
    // lines stay in force.
    std::string line;
    // The end of standard input ends only this thread; the simulator goes on serving.
    while (std::getline(std::cin, line)) {
      const QStringList w = QString::fromStdString(line).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (w.isEmpty()) continue;
      // The signal wakes sigwait() in main(), so "quit" takes the same way out as SIGTERM from
      // outside.
      if (w[0] == QLatin1String("quit")) {
        ::kill(::getpid(), SIGTERM);
        return;
      }
      if (w.size() == 2 && w[0] == QLatin1String("regime")) {
        // Goes straight to the unit that both servers share, so there are no faults to hand out
        // afterwards.
        unit.setRegime(uint8_t(w[1].toInt()));
        continue;
      }
      if (w.size() == 2 && w[0] == QLatin1String("faults") && w[1] == QLatin1String("off")) {
        // Puts the chunk counts and pauses back to their defaults along with the rates, including
        // those given on the command line.
        faults = SimFaults{};
      } else if (w.size() != 2 || !setFault(faults, w[0], w[1])) {
        // Lines of one word or of more than two end here as well; the size is tested before w[1]
        // is read.
        std::cerr << "zarnik-sim: unknown command: " << line << "\n";
        continue;
      }
      // A server that was not asked for is a null pointer. setFaults() takes the server's lock, so
      // a reply in progress keeps the set it began with.
      for (auto* s : {ptyServer.get(), tcpServer.get()})
        if (s) s->setFaults(faults);
    }
  }).detach();

  int sig = 0;
  // Works only because both signals are blocked: they stay pending until taken here, even if one
  // arrives during the start.
  sigwait(&sigs, &sig);
  // Each stop() joins its server's thread, so afterwards no server thread is left to call into the
  // unit.
  if (tcpServer) tcpServer->stop();
  if (ptyServer) ptyServer->stop();
  std::cerr << "zarnik-sim: stopped\n";
  return 0;
}
