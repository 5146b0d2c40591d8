// zarnik-cli: the service of the window from the command line, for one unit
// or many at once, for scripts.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "common/private_files.h"
#include "core/app_paths.h"
#include "cli/cli_diff.h"
#include "cli/cli_fleet.h"
#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "cli/cli_show.h"
#include "cli/cli_text.h"
#include "cli/cli_unit.h"

namespace {

// Nothing a unit or a file holds reaches the terminal as a control character.
void put(FILE* f, const QString& s) {
  const QByteArray b = cli::printableLines(s).toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), f);
  std::fflush(f);
}

}  // namespace

int main(int argc, char** argv) {
  // The report sets text and paints its plot: fonts need a GUI application,
  // which runs offscreen (no display is needed or used).
  std::unique_ptr<QCoreApplication> app;
  if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName(QStringLiteral("zarnik-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

  // The fleet database: no unit, its own options.
  if (argc > 1 && std::strcmp(argv[1], "fleet") == 0) {
    cli::FleetOutput io;
    io.out = [](const QString& s) { put(stdout, s); };
    io.err = [](const QString& s) { put(stderr, s); };
    return cli::runFleet(QCoreApplication::arguments().mid(2), io);
  }
  const cli::ParseResult p = cli::parseCli(QCoreApplication::arguments());
  if (p.exit) {
    if (!p.output.isEmpty()) put(stdout, p.output);
    if (!p.error.isEmpty()) put(stderr, p.error);
    return p.exitCode;
  }
  const cli::CliOptions& o = p.options;
  // What a killed run left in the temporary folder goes after a day.
  privatefiles::removeStaleRunFolders(QDir::tempPath());
  if (o.command == cli::Command::Show) {  // no unit, no data folder
    const cli::ShowResult s = cli::showFile(o.file);
    // What was loaded is shown also when some file was refused.
    if (!s.text.isEmpty())
      put(stdout, o.json ? cli::jsonText(s.json) : s.text);
    if (s.exitCode != cli::ExitOk) {
      put(stderr, QStringLiteral("zarnik-cli: show: %1\n").arg(s.error));
      return s.exitCode;
    }
    return cli::ExitOk;
  }
  if (o.command == cli::Command::Report) {  // no unit, no data folder
    const cli::ReportResult r = cli::runReport(o);
    if (!r.text.isEmpty()) put(stdout, r.text);
    if (!r.error.isEmpty()) put(stderr, QStringLiteral("zarnik-cli: report: %1\n").arg(r.error));
    return r.exitCode;
  }
  if (!o.dataDir.isEmpty()) {
    QString why;
    if (!AppPaths::setDataDir(o.dataDir, &why)) {
      put(stderr, QStringLiteral("zarnik-cli: %1\n").arg(why));
      return cli::ExitUsage;
    }
  }

  if (o.command == cli::Command::Diff) {  // two files, or a file and the unit
    const cli::DiffResult d = cli::runDiff(o);
    if (o.json) {
      put(stdout, cli::jsonText(d.json));
    } else {
      // Tab-separated columns, each already shown as printable text.
      const QByteArray b = d.text.toUtf8();
      std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
      std::fflush(stdout);
    }
    if (!d.error.isEmpty()) put(stderr, QStringLiteral("zarnik-cli: diff: %1\n").arg(d.error));
    return d.exitCode;
  }
  // Progress on standard error only when it is a terminal.
  cli::ProgressHook progress;
  QMutex mu;
  const bool many = o.units.size() > 1;
  if (isatty(STDERR_FILENO)) {
    progress = [&](int i, const QString& stage, int percent) {
      QMutexLocker lock(&mu);
      put(stderr, QStringLiteral("[%1] %2 %3%\n").arg(o.units[size_t(i)].label, stage).arg(percent));
    };
  }

  const std::vector<cli::UnitResult> results = cli::runUnits(o, progress);
  int code = cli::ExitOk;
  for (const cli::UnitResult& r : results) code = std::max(code, r.exitCode);

  if (o.json) {
    QJsonObject doc;
    if (!many) {
      QJsonObject j = results[0].json;
      j.insert(QStringLiteral("unit"), results[0].unit.label);
      j.insert(QStringLiteral("ok"), results[0].exitCode == cli::ExitOk);
      if (results[0].exitCode != cli::ExitOk) {
        j.insert(QStringLiteral("stage"), results[0].stage);
        j.insert(QStringLiteral("error"), results[0].message);
      }
      doc = j;
    } else {
      QJsonArray a;
      for (const cli::UnitResult& r : results) {
        QJsonObject j = r.json;
        j.insert(QStringLiteral("unit"), r.unit.label);
        j.insert(QStringLiteral("ok"), r.exitCode == cli::ExitOk);
        if (r.exitCode != cli::ExitOk) {
          j.insert(QStringLiteral("stage"), r.stage);
          j.insert(QStringLiteral("error"), r.message);
        }
        a.append(j);
      }
      doc = QJsonObject{{QStringLiteral("units"), a}};
    }
    put(stdout, cli::jsonText(doc));
  } else {
    for (const cli::UnitResult& r : results) {
      if (r.exitCode == cli::ExitOk) {
        put(stdout, r.text);
        if (many) put(stdout, QStringLiteral("\n"));
      }
    }
    if (many) put(stdout, cli::summaryTable(results));
  }
  for (const cli::UnitResult& r : results) {
    if (r.exitCode != cli::ExitOk)
      put(stderr, QStringLiteral("zarnik-cli: %1: %2 failed: %3\n").arg(r.unit.label, r.stage, r.message));
  }
  return code;
}
