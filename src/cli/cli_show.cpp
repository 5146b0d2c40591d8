/*
 * Loads an archive or configuration file through the window's controllers, with a prompt and a
 * view that only record, and reads the outcome back from the store. The controllers share one
 * store: hooks and steps are set first, then the load runs, then the summary is taken from what
 * the load left there. Text and JSON are built from the same values. Failures before that point
 * return an error alone, while refused files inside a loaded archive return the summary together
 * with an error.
 */
#include "cli/cli_show.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include "app/context_display.h"
#include "app/main_controller.h"
#include "app/read_all_wiring.h"
#include "cli/cli_options.h"
#include "cli/cli_text.h"
#include "journal/journal_controller.h"
#include "params/config_file_controller.h"
#include "params/param_file_actions.h"
#include "core/param_records.h"
#include "core/passport.h"

namespace cli {

namespace {

// Nothing is asked (the load-all is given the file), messages and errors
// are kept.
class ShowPrompt : public Prompt {
 public:
  // The two lists stay apart because showFile looks into the errors when it has to explain a
  // failed load, and an ordinary message would be a misleading reason.
  QStringList messages, errors;
  void message(const QString& text, const QString&) override { messages << text; }
  // Declining questions and returning empty file names keeps a load from waiting for a person who
  // is not there.
  bool question(const QString&, const QString&) override { return false; }
  PasswordAnswer password(const QString& userName) override { return {false, userName, userName}; }
  void about(const QString&) override {}
  TextAnswer offline(const QString& caption) override { return {false, caption}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
  void errorMessage(const QString& text, const QString&) override { errors << text; }
};

// The windows of a configuration-file load: the loaded context is shown as
// the context display shows it (which sets the unit kind and version).
class ShowConfigView : public ConfigFileView {
 public:
  // The view keeps a reference, so the store has to outlive it; showFile declares the store
  // outside the block that holds the view.
  explicit ShowConfigView(TStore& s) : store_(s) {}
  void setMainStatus(int panel, const QString& text) override {
    // A later text replaces the earlier one, so after a failed load this is the last thing said
    // there. It is the fallback reason when neither refused files nor prompt errors explain the
    // failure.
    if (panel == 0) status0 = text;
  }
  void setParamStatus(int panel, const QString& text) override {
    if (panel == 0) paramStatus0 = text;
  }
  void fillWindowsList() override {}
  void leaveStartView() override {}
  void showLoadedContext() override { REFRESH_CONTEXT(store_, {}, {}); }
  void showBinUnit(const QString&, const QString&, bool, bool, bool eth) override { ethernet = eth; }
  void refreshEditor() override {}
  QString status0;
  QString paramStatus0;  // the editor's panel 0: what the engineer should know of the load
  bool ethernet = false;

 private:
  TStore& store_;
};

QString ip(const uint8_t* b) { return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]); }

// A few fields that tell one configuration from another.
QJsonObject paramSummary(const TStore& s) {
  // Keys are inserted only where the unit kind and version have the field, and the text output
  // later tests for the key. A field added here therefore needs its own condition and its own line
  // in showFile.
  QJsonObject p;
  const TParamStore& r = s.params;
  const bool old = confLayoutIsOld(s.VER_PO);
  // Generic because the old and new, transmitter and receiver records are different types that
  // share these four flag names.
  auto channels = [](const auto& c) {
    QJsonArray a;
    if (c.HIGHFREQ) a.append(QStringLiteral("ВЧ"));
    if (c.LOWFREQ) a.append(QStringLiteral("НЧ"));
    if (c.DIGCHAN) a.append(QStringLiteral("ЦС"));
    if (c.OPTOCHAN) a.append(QStringLiteral("ВОЛС"));
    return a;
  };
  // The version decides which of the two record layouts is read; taking the other one would show
  // fields that were not loaded for this unit. With neither kind flag set, both the command count
  // and the channels are left out.
  if (s.BTX) {
    p.insert(QStringLiteral("commands_in"), old ? r.PARAMCONFTX_OLD.QUANTIN : r.PARAMCONFTX.QUANTIN);
    p.insert(QStringLiteral("channels"), old ? channels(r.PARAMCONFTX_OLD) : channels(r.PARAMCONFTX));
  } else if (s.BRX) {
    p.insert(QStringLiteral("commands_out"), old ? r.PARAMCONFRX_OLD.QUANTOUT : r.PARAMCONFRX.QUANTOUT);
    p.insert(QStringLiteral("channels"), old ? channels(r.PARAMCONFRX_OLD) : channels(r.PARAMCONFRX));
  }
  // The two limits are independent: version 51 gets no address, version 60 the network address
  // alone, and version 70 the network address and the three IP values.
  if (s.VER_PO >= 52) p.insert(QStringLiteral("net_address"), r.PARAMLN.NETADDR);
  if (s.VER_PO >= 70) {
    p.insert(QStringLiteral("ip"), ip(r.PARAMTCP.IPADDR));
    p.insert(QStringLiteral("netmask"), ip(r.PARAMTCP.NETMASK));
    p.insert(QStringLiteral("gateway"), ip(r.PARAMTCP.GATEADDR));
  }
  return p;
}

// An empty list becomes a dash, so the channels line still shows that the record was there and had
// no channel flag set.
QString listText(const QJsonArray& a) {
  QStringList l;
  for (const QJsonValue& v : a) l << v.toString();
  return l.isEmpty() ? QStringLiteral("-") : l.join(QLatin1Char(' '));
}

// For failures where there is nothing to show: text and JSON stay empty and the caller has the
// reason alone.
ShowResult bad(const QString& why) {
  ShowResult r;
  r.exitCode = ExitUsage;
  r.error = why;
  return r;
}

}  // namespace

QString showHelp() {
  return QStringLiteral(
      "Usage: zarnik-cli show ARCHIVE [--json]\n"
      "Loads a read-all or parameter archive (.zip), or an XML or BIN configuration file,\n"
      "as the window's \"Загрузить всё\" loads it, without a unit, and prints the unit kind,\n"
      "firmware, a parameter summary, the passport's serial number and the numbers of\n"
      "events and measurements. The file is only read: an archive is unpacked into a\n"
      "private temporary folder, loaded from there, and the folder is removed.\n"
      "  --json               one JSON object\n"
      "  -h, --help           this text\n"
      "Exit codes: 0 shown, 2 bad usage, a file that is not an archive of a unit, or an\n"
      "archive with a damaged or hostile file (each such file is listed with the reason;\n"
      "the sound ones are still shown).\n");
}

ShowResult showFile(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return bad(QStringLiteral("%1: no such file").arg(path));
  // Opened and closed at once to get the system's own reason, such as a missing permission, before
  // a temporary folder is made or a controller starts.
  QFile src(path);
  if (!src.open(QIODevice::ReadOnly)) return bad(QStringLiteral("%1: %2").arg(path, src.errorString()));
  src.close();

  // The load-all unpacks into a private folder of its own; the archive root
  // it wants is an empty temporary folder, so nothing of the user's is touched.
  QTemporaryDir tmp;
  // QTemporaryDir removes its folder when it is destroyed, which covers each return below. It is
  // declared before the controllers, so the folder outlasts them.
  if (!tmp.isValid()) return bad(QStringLiteral("no temporary folder: %1").arg(tmp.errorString()));
  const QString root = tmp.path() + QLatin1Char('/');

  // The store and the prompt stand outside the inner block, so the controllers built on them are
  // destroyed first.
  TStore store;
  ShowPrompt prompt;
  QString loadError;
  bool configLoaded = false;
  {
    MainController main(store, prompt, QString());
    ReadAllWiring wiring(store, prompt, main);
    wiring.filesDir = [root] { return root; };
    ParamFileController files(store, prompt);
    files.hooks.filesDir = [root] { return root; };
    // Runs after a set of records is loaded. A context goes through the main controller, which has
    // to happen for the kind and version to be known; the parameter kinds start their edit copies
    // in the store.
    files.hooks.showLoaded = [&main, &store](paramfiles::Kind kind) {
      if (kind == paramfiles::Kind::Context) main.showStoredContext();
      if (kind == paramfiles::Kind::Tx) store.params.startEditCopiesTx();
      if (kind == paramfiles::Kind::Rx) store.params.startEditCopiesRx();
      if (kind == paramfiles::Kind::Ln) store.params.startEditCopiesLn();
    };
    // Keeps panel 0 texts that begin with the Russian words for a load error. They end up as a
    // warning beside the summary and do not fail the command.
    files.hooks.mainStatus = [&loadError](int panel, const QString& t) {
      if (panel == 0 && t.startsWith(QStringLiteral("Ошибка загрузки"))) loadError = t;
    };
    wiring.attachParamFiles(files);
    JournalController journal(store, prompt);
    wiring.attachJournal(journal);
    ConfigFileController config(store, prompt, root);
    ShowConfigView configView(store);
    config.setView(&configView);
    // The file names arrive without a suffix and get it here. If neither this step nor the BIN
    // step runs, configLoaded stays false and a configuration file counts as not loaded.
    wiring.loadAll.steps.loadXml = [&] { configLoaded = config.loadXmlFile(store.XML_NAME + QStringLiteral(".xml")); };
    wiring.loadAll.steps.loadBin = [&](const QString& binName) {
      configLoaded = config.loadBinFile(binName + QStringLiteral(".bin"));
    };

    const QString lower = fi.fileName().toLower();
    // Tested on the lowered name, so UNIT.XML counts as a configuration file too; other names are
    // judged as archives.
    const bool configFile = lower.endsWith(QLatin1String(".xml")) || lower.endsWith(QLatin1String(".bin"));
    // The hooks, views and steps above must be in place before this call, since the load reports
    // through them while it runs.
    const bool loaded = wiring.loadAll.loadFile(fi.absoluteFilePath());
    const QStringList refused = store.ARCHIVE.refusedLines();
    const QStringList absent = store.ARCHIVE.absent;
    // Two verdicts: a configuration file is judged by what its own load step returned, an archive
    // by the return value of the load-all.
    if (configFile ? !configLoaded : !loaded) {
      // Reasons are tried from the most exact to the most general: refused files, prompt errors,
      // the main status text, then a fixed sentence, so the message is not left without a reason.
      QString why = refused.join(QStringLiteral("; "));
      if (why.isEmpty()) why = prompt.errors.join(QStringLiteral("; "));
      if (why.isEmpty()) why = configView.status0;
      if (why.isEmpty()) why = configFile ? QStringLiteral("not a configuration file of a unit") : QStringLiteral("not a ZIP archive");
      // A carriage return becomes a space before printable sees it; otherwise a two-line status
      // text would show a literal \r in the middle of the message.
      return bad(QStringLiteral("%1: %2").arg(path, printable(why.replace(QLatin1Char('\r'), QLatin1Char(' ')))));
    }
    // The load itself can succeed and still bring no context. All three values must be unset, so a
    // unit with a version but no kind is still shown, with "?" as its kind.
    if (!store.BTX && !store.BRX && store.VER_PO == 0)
      return bad(QStringLiteral("%1: holds no records of a unit (no Zarnik_context.br)").arg(path));

    ShowResult r;
    r.exitCode = ExitOk;
    const QString kind = store.BTX ? QStringLiteral("Tx") : store.BRX ? QStringLiteral("Rx") : QStringLiteral("?");
    int events = 0;
    QJsonArray journals;
    // From version 70 there are three journals, counted one by one and summed: 5, 0 and 12 give 17
    // events and the list [5, 0, 12]. Below that the list stays empty, which later drops the
    // per-journal key and text.
    if (store.VER_PO >= 70) {
      for (int p = 0; p < 3; ++p) {
        journals.append(store.JOURNAL.count(p, true));
        events += store.JOURNAL.count(p, true);
      }
    } else {
      events = journal.oldModel().display().rowsShown;  // the rows the window shows
    }
    const int samples = int(store.PIX.PIXLISTREAD.size());
    const QString firmware = monitor::versionText(store.CONTEXT);
    const QString serial = passport::fieldText(store.PASSPORT.INFO, IF_DEVNUM);
    const QJsonObject params = paramSummary(store);
    QJsonObject j;
    j.insert(QStringLiteral("file"), fi.absoluteFilePath());
    j.insert(QStringLiteral("kind"), kind);
    j.insert(QStringLiteral("firmware"), firmware);
    j.insert(QStringLiteral("version"), int(store.VER_PO));
    j.insert(QStringLiteral("serial_number"), serial);
    j.insert(QStringLiteral("parameters"), params);
    j.insert(QStringLiteral("events"), events);
    if (!journals.isEmpty()) j.insert(QStringLiteral("events_per_journal"), journals);
    j.insert(QStringLiteral("measurements"), samples);
    // A load error goes first; the editor's status text is used for a configuration file when
    // there was none. This has to precede the insertion of the warning in both outputs.
    if (loadError.isEmpty() && configFile) loadError = configView.paramStatus0;
    if (!loadError.isEmpty()) j.insert(QStringLiteral("warning"), loadError);
    if (!refused.isEmpty()) j.insert(QStringLiteral("refused"), QJsonArray::fromStringList(refused));
    if (!absent.isEmpty()) j.insert(QStringLiteral("absent"), QJsonArray::fromStringList(absent));
    r.json = j;

    QString t;
    t += QStringLiteral("file:         %1\n").arg(fi.absoluteFilePath());
    t += QStringLiteral("kind:         %1\n").arg(kind);
    t += QStringLiteral("firmware:     %1 (%2)\n").arg(printable(firmware)).arg(store.VER_PO);
    t += QStringLiteral("serial:       %1\n").arg(printable(serial));
    if (params.contains(QStringLiteral("commands_in")))
      t += QStringLiteral("commands in:  %1\n").arg(params.value(QStringLiteral("commands_in")).toInt());
    if (params.contains(QStringLiteral("commands_out")))
      t += QStringLiteral("commands out: %1\n").arg(params.value(QStringLiteral("commands_out")).toInt());
    if (params.contains(QStringLiteral("channels")))
      t += QStringLiteral("channels:     %1\n").arg(listText(params.value(QStringLiteral("channels")).toArray()));
    if (params.contains(QStringLiteral("net_address")))
      t += QStringLiteral("net address:  %1\n").arg(params.value(QStringLiteral("net_address")).toInt());
    // paramSummary inserts the address, mask and gateway together, so testing one key covers the
    // three.
    if (params.contains(QStringLiteral("ip")))
      t += QStringLiteral("ip:           %1 mask %2 gateway %3\n")
               .arg(params.value(QStringLiteral("ip")).toString(), params.value(QStringLiteral("netmask")).toString(),
                    params.value(QStringLiteral("gateway")).toString());
    t += QStringLiteral("events:       %1").arg(events);
    // The list is either empty or has exactly three entries, which makes the fixed indexes valid.
    if (!journals.isEmpty())
      t += QStringLiteral(" (%1 + %2 + %3)").arg(journals[0].toInt()).arg(journals[1].toInt()).arg(journals[2].toInt());
    t += QStringLiteral("\nmeasurements: %1\n").arg(samples);
    if (!loadError.isEmpty()) t += QStringLiteral("warning:      %1\n").arg(printable(loadError));
    for (const QString& f : refused) t += QStringLiteral("refused:      %1\n").arg(printable(f));
    for (const QString& f : absent) t += QStringLiteral("absent:       %1\n").arg(printable(f));
    r.text = t;
    // A damaged file is never passed over: the archive counts as not shown.
    if (!refused.isEmpty()) {
      // The text and JSON filled above are kept, so the sound files are still shown although the
      // exit code says failure.
      r.exitCode = ExitUsage;
      r.error = QStringLiteral("%1: %2 file(s) refused: %3")
                    .arg(path)
                    .arg(refused.size())
                    .arg(printable(refused.join(QStringLiteral("; "))));
    }
    return r;
  }
}

}  // namespace cli
