#pragma once
// zarnik-cli against the simulated unit and against the real main window
// offscreen: running the command, units served from this process, the
// program built as main.cpp builds it, and the archive comparisons.
#include <gtest/gtest.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <map>
#include <memory>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "app/context_display.h"
#include "common/crc16.h"
#include "core/pix_records.h"
#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "app/ui/app_assembly.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "cli/cli_passport.h"
#include "journal/journal_controller.h"
#include "core/passport.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "support/unit_archive.h"
#include "tests/app/scripted_prompt.h"
#include "cli_run_support.h"

namespace clirall {

inline QString cliProgram() { return clirun::cliBin(); }
using CliRun = clirun::CliResult;

// Runs zarnik-cli while this thread's event loop keeps going.
inline CliRun runCli(const QStringList& args, const QStringList& extraEnv = {}, const std::function<void()>& tick = nullptr) {
  return clirun::runLooping(args, extraEnv, tick);
}

enum class Wire { Tcp, Pty };

inline SimOptions simOptions(SimKind kind, const char* version, int samples = 200) {
  SimOptions o;
  o.kind = kind;
  o.version = QLatin1String(version);
  o.eventIntervalMs = 0;
  o.framSamples = samples;
  return o;
}

// A simulated unit served from this process.
class Unit {
 public:
  Unit(const SimOptions& o, Wire wire) : unit_(o), server_(unit_), wire_(wire) {
    ok_ = wire == Wire::Tcp ? server_.startTcp(0) : server_.startPty();
  }
  ~Unit() { server_.stop(); }
  bool ok() const { return ok_; }
  QString address() const {
    return wire_ == Wire::Tcp ? QStringLiteral("127.0.0.1:%1").arg(server_.port()) : server_.slavePath();
  }
  QStringList args() const { return {wire_ == Wire::Tcp ? QStringLiteral("--tcp") : QStringLiteral("--port"), address()}; }
  SimUnit& unit() { return unit_; }
  SimServer& server() { return server_; }
  int frames() const { return server_.framesReceived(); }

 private:
  SimUnit unit_;
  SimServer server_;
  Wire wire_;
  bool ok_ = false;
};

// The unit's FRAM pages from the first page of samples on, as it answers "rdPix".
inline QByteArray framPages(SimUnit& u, int pages) {
  QByteArray all;
  for (int page = START_PIX; page < START_PIX + pages; ++page) {
    QByteArray f;
    f.append(char(1)).append(char(FN_READ_DATA_SERIAL_FRAM)).append(char(page >> 8)).append(char(page & 0xFF));
    f.append(char(4)).append(char(0));
    const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
    f.append(char(crc >> 8)).append(char(crc & 0xFF));
    all += u.handleFrame(f);
  }
  return all;
}

// What a unit keeps in its journals and its measurement memory, as bytes.
inline QByteArray storedJournals(SimUnit& u) {
  QByteArray b = u.eeprom(0, 2048) + framPages(u, 5);  // the old ring, 320 samples
  for (int p = 0; p < 3; ++p) {
    const QVector<TEVENT_V7> j = u.journal(p);
    b += QByteArray(reinterpret_cast<const char*>(j.constData()), qsizetype(j.size() * sizeof(TEVENT_V7)));
  }
  return b;
}

// Two identical units: the same options, the same seed and the same start of
// their clocks give the same journals and samples by construction; no
// spontaneous events (simOptions) make them part later.
inline std::pair<std::unique_ptr<Unit>, std::unique_ptr<Unit>> twinUnits(SimOptions o, Wire wire) {
  if (o.startMs == 0) o.startMs = QDateTime::currentMSecsSinceEpoch();
  return {std::make_unique<Unit>(o, wire), std::make_unique<Unit>(o, wire)};
}

using zltest::zipEntries;

// Entry names with their time stamps (folder: PC time of the save; text
// exports: the unit's clock) replaced by one mark.
inline QString unstamped(const QString& name) {
  static const QRegularExpression stamp(QStringLiteral("\\d{4}_\\d{2}_\\d{2}__\\d{2}_\\d{2}_\\d{2}"));
  return QString(name).replace(stamp, QStringLiteral("<stamp>"));
}

// The passport used on both sides.
const char* const kPassportText =
    "# unit 2 of substation 4\n"
    "[passport]\n"
    "DEVNUM = 4321\n"
    "user = Петров П.П.\n"
    "PLACEPS = ПС 500 кВ Северная\n"
    "LINE=ВЛ 500 кВ Северная - Южная\n";

// The program as main.cpp builds it (AppAssembly), offscreen, against one
// unit; the engineer signs in as the passport's user, fills the passport
// window with the fields of kPassportText, and answers the save offer with
// OK and the serial-number box with DEVNUM.
class Window {
 public:
  Window(Unit& unit, Wire wire, const cli::PassportFields& passport) {
    app = std::make_unique<AppAssembly>(store, prompt, dir_.filePath("serial.ini"));
    StartOptions o;
    if (wire == Wire::Tcp) {
      o.tcpSet = true;
      o.tcpHost = QStringLiteral("127.0.0.1");
      o.tcpPort = unit.server().port();
    } else {
      o.serialDevice = unit.server().slavePath();
    }
    prompt.questions.push_back(true);
    prompt.inputs.push_back({true, passport.value(IF_DEVNUM)});
    QDir().mkpath(files());
    app->buildWindows(o, [this] { return files(); });
    form = app->mainForm.get();
    form->setConfigPath(dir_.filePath("config.ini"));
    app->binding->portScan = [] { return QStringList(); };
    form->FormCreate();
    for (auto it = passport.cbegin(); it != passport.cend(); ++it)
      if (it.key() != IF_DEVNUM) passport::setFieldText(store.PASSPORT.INFO, InfoField(it.key()), it.value());
    store.S_USER = passport.value(IF_USER);
    form->show();
  }
  ~Window() { app.reset(); }
  QString files() const { return dir_.path() + QStringLiteral("/Files/"); }
  QStringList archives() const { return QDir(files()).entryList({QStringLiteral("*.zip")}, QDir::Files); }
  // The save offer was accepted and the read-all ran to its archive.
  bool readAllDone(int ms = 60000) {
    return zltest::waitFor(
        [&] { return store.FLAG_CANCELED_SAVE_ALL && !app->readAll->readAll.running() && !archives().isEmpty(); },
        ms);
  }

  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<AppAssembly> app;
  Tmain_form* form = nullptr;

 private:
  QTemporaryDir dir_;
};

inline QByteArray fileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Offset of the first byte that differs (or of the shorter end), -1 when equal.
inline qsizetype firstDifference(const QByteArray& a, const QByteArray& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? -1 : n;
}

inline std::string around(const QByteArray& a, qsizetype at) {
  const qsizetype from = std::max<qsizetype>(0, at - 16);
  return "@" + std::to_string(at) + " " + a.mid(from, 48).toHex(' ').toStdString();
}

// What legitimately differs between two saves of identical units a few
// seconds apart is blanked: the stored context is the unit's live state at
// the save (its clock, its running measurements of voltage and currents and
// its run time in minutes); the journal files end with the PC's moment of
// the save (8 bytes); the text exports carry the date and time of the save
// in their heads ("Дата сохранения", "Время сохранения"). Every other byte
// must be equal.
inline void maskSaveMoments(const QString& name, QByteArray& b) {
  if (name.endsWith(QLatin1String("/Zarnik_context.br")) && b.size() == 44) {
    for (const auto& [from, n] : {std::pair{0, 8}, {12, 4}, {30, 2}, {40, 4}}) b.replace(from, n, QByteArray(n, '\0'));
  } else if (name.contains(QLatin1String("/events")) && name.endsWith(QLatin1String(".br")) && b.size() >= 8) {
    b.replace(b.size() - 8, 8, QByteArray(8, '\0'));
  } else if (name.endsWith(QLatin1String(".csv"))) {
    QList<QByteArray> lines = b.split('\n');
    lines.removeIf([](const QByteArray& l) { return l.contains("сохранения"); });
    b = lines.join('\n');
  }
}

inline QStringList entriesBelow(const QString& dir) {
  QStringList out;
  QDir d(dir);
  for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) out << fi.fileName();
  return out;
}

}  // namespace clirall
