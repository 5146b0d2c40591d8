/*
 * Reads a unit's parameters into the window's XML file, and writes such a file back to a unit.
 * Both commands run in steps: install() prepares files and hooks, begin() asks for the parameter
 * blocks, step() is called again and again and returns early while an answer is outstanding, and
 * detach() takes the hooks off. ParamReads collects the first reads for both. The import checks
 * the file strictly, compares each block with what the unit holds, and writes only those that
 * differ, one at a time, each followed by a byte comparison of its read-back.
 */
#include "cli/cli_params_xml.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <optional>

#include "app/access.h"
#include "core/app_paths.h"
#include "app/app_settings.h"
#include "app/context_display.h"
#include "app/main_controller.h"
#include "app/param_link.h"
#include "params/param_controller.h"
#include "app/request_catalog.h"
#include "core/store.h"
#include "link/link_mb.h"
#include "params/config_file_controller.h"
#include "params/config_limits.h"
#include "params/config_xml.h"
#include "params/param_codec.h"

namespace cli {

namespace {

using configxml::Encoding;
using configxml::PathEntry;
using configxml::Record;
using params::ParamBlock;

// The transmitter flag is looked at first; "?" is for a unit with neither flag.
QString kindText(bool tx, bool rx) { return tx ? QStringLiteral("Tx") : rx ? QStringLiteral("Rx") : QStringLiteral("?"); }
// A version is held as one number, ten times the major part plus the minor: 70 gives "7.0" and 52
// gives "5.2".
QString versionNumber(int v) { return QStringLiteral("%1.%2").arg(v / 10).arg(v % 10); }

// The attribute a path names, or nothing when an element or the attribute is missing.
std::optional<QString> attributeAt(const QDomElement& root, const QString& path) {
  // The last part of the path is the attribute and the parts before it are nested elements below
  // the root: "context/version" is the attribute version of the element context. An attribute that
  // is present but empty gives an empty string, not nothing, so the caller can tell the two apart.
  QStringList parts = path.split(QLatin1Char('/'));
  const QString attr = parts.takeLast();
  QDomElement e = root;
  for (const QString& name : parts) {
    e = e.firstChildElement(name);
    if (e.isNull()) return std::nullopt;
  }
  if (!e.hasAttribute(attr)) return std::nullopt;
  return e.attribute(attr);
}

bool groupPresent(const QDomElement& root, const QString& group) { return !root.firstChildElement(group).isNull(); }

// A decimal number of at most max, written as digits only.
bool strictNumber(const QString& text, uint32_t max) {
  // Signs, hex and inner blanks do not match, while leading zeros do. Ten digits at most keep the
  // conversion below within 64 bits, so a huge number is refused by the comparison and cannot wrap
  // round to a small one.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
  const QString t = text.trimmed();
  if (!digits.match(t).hasMatch()) return false;
  return t.toULongLong() <= max;
}

// The window's reader takes what it can from any text (0 for garbage, the
// low bits of a large number); a value meant for a unit must be exactly one
// of the field's values.
QString checkValue(const PathEntry& p, const QString& text) {
  // Returns an empty string when the value is fine, else the reason. A two-byte field takes
  // 0..65535, any other size 0..255.
  if (p.encoding == Encoding::Number) {
    const uint32_t max = p.size == 2 ? 65535u : 255u;
    if (!strictNumber(text, max))
      return QStringLiteral("%1: \"%2\" is not a number of 0..%3").arg(p.path, text).arg(max);
    return {};
  }
  // Each number is followed by ";", so a good list splits into one item more than it has numbers:
  // "1;2;3;" gives "1", "2", "3" and an empty last item, which fits a size of 3. "1;2;3" without
  // the last ";" is refused.
  if (p.encoding == Encoding::ByteList) {
    QStringList items = text.split(QLatin1Char(';'));
    if (items.isEmpty() || !items.last().trimmed().isEmpty() || items.size() - 1 != p.size)
      return QStringLiteral("%1: \"%2\" is not %3 numbers each followed by \";\"").arg(p.path, text).arg(p.size);
    items.removeLast();
    for (const QString& it : items)
      if (!strictNumber(it, 255)) return QStringLiteral("%1: \"%2\" is not a number of 0..255").arg(p.path, it);
  }
  // Encodings other than Number and ByteList are not checked here.
  return {};
}

// Looks at the raw bytes of the record, padding included, so it suits only plain records without
// pointers or Qt types.
template <class T>
bool allZero(const T& r) {
  const auto* b = reinterpret_cast<const uint8_t*>(&r);
  for (size_t i = 0; i < sizeof(T); ++i)
    if (b[i]) return false;
  return true;
}

// A prompt that answers the window's questions for a command the engineer
// has already confirmed on the command line: the save dialog with the file
// named there, the write question with yes. Messages are kept.
class AnsweringPrompt : public Prompt {
 public:
  QString saveTarget;
  // Stays false for the export, which has nothing to confirm; the import sets it after --yes was
  // demanded by parseCli().
  bool confirm = false;
  // Kept so that a failed save can be explained with the last message the window would have shown.
  QStringList messages;
  void message(const QString& text, const QString&) override { messages << text; }
  bool question(const QString&, const QString&) override { return confirm; }
  // Declines. The service code of an import does not come from here but through
  // run_.passwordAnswer.
  PasswordAnswer password(const QString& userName) override { return {false, userName, userName}; }
  void about(const QString&) override {}
  TextAnswer offline(const QString& caption) override { return {false, caption}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return saveTarget; }
};

// The length of a request for the unit described by s. Nothing is returned both for an id the
// catalog does not know and for one that has no count for this unit.
std::optional<int> countOf(const QString& id, const TStore& s) {
  const catalog::CatalogEntry* e = catalog::findRequest(id);
  return e ? catalog::requestCount(*e, s) : std::nullopt;
}

// The parameter reads of a unit as the window makes them: its transmitter
// or receiver block, the local network, and the Ethernet board of a
// version-7 unit served over Ethernet.
class ParamReads {
 public:
  // The ids that must arrive before done() is true; got and data hold what has arrived so far.
  QStringList wanted;
  QSet<QString> got;
  QHash<QString, QByteArray> data;
  bool active = false;

  // False when the store shows neither kind of unit, and then nothing is asked for. Otherwise the
  // ids to wait for are noted and the reads are requested; the answers come later through take().
  bool start(ParamController& params, const TStore& s, bool tcp) {
    if (!s.BTX && !s.BRX) return false;
    // Set before the reads are requested, because take() ignores what arrives while this is false.
    active = true;
    got.clear();
    data.clear();
    wanted = {s.BTX ? QStringLiteral("rdParamTx") : QStringLiteral("rdParamRx")};
    if (countOf(QStringLiteral("rdParamLn"), s)) wanted << QStringLiteral("rdParamLn");
    params.aReadParam();
    params.aReadParamLn();
    // Both conditions are needed: a unit of version 7.0 on a serial line has no Ethernet block in
    // the list, and waiting for one would never end.
    if (s.VER_PO >= 70 && tcp) {
      wanted << QStringLiteral("rdParamTcp");
      params.aReadParamTcp();
    }
    return true;
  }
  // Called for each block read. A second answer for the same id replaces the first one.
  void take(const QString& id, const QByteArray& d) {
    if (!active) return;
    got.insert(id);
    data[id] = d;
  }
  // Before start() the wanted list is empty and this is true, so it may be asked only after a
  // successful start().
  bool done() const {
    for (const QString& id : wanted)
      if (!got.contains(id)) return false;
    return true;
  }
};

// ====================================================================== export

class ParamsExport : public UnitCommand {
 public:
  // Keeps a reference, so the run must outlive the command.
  explicit ParamsExport(UnitRun& run) : run_(run) {}

  // Settles everything about the target file before a request is sent, so that a refusal costs no
  // exchange with the unit. False means that the run has already been failed with a reason.
  bool install() override {
    run_.result.stage = QStringLiteral("file");
    target_ = fileForUnit(run_.options.file, run_.index);
    if (QFileInfo::exists(target_)) {
      // The window's save dialog asks before it replaces a file; then the
      // file is updated: the values are set, anything else in it stays.
      if (!run_.options.yes) {
        run_.fail(ExitUsage, QStringLiteral("%1 exists: give --yes to update it (its parameter values are replaced, "
                                            "anything else in it stays); nothing was sent")
                                 .arg(target_));
        return false;
      }
      // A trial read into records that are thrown away. It only makes sure that the existing file
      // is a configuration file, so that another file named by mistake is not touched. A file that
      // cannot be opened goes the same way, with the system's error text.
      QFile f(target_);
      TConfigRecords scratch;
      const configxml::FileResult r = f.open(QIODevice::ReadOnly)
                                          ? configxml::readXmlConfigData(f.readAll(), scratch, true)
                                          : configxml::FileResult{false, false, f.errorString(), QString(), false};
      if (!r.ok) {
        run_.fail(ExitUsage, QStringLiteral("%1 exists and is not an XML configuration file (%2); it was not replaced")
                                 .arg(target_, r.error));
        return false;
      }
    }
    params_ = std::make_unique<ParamController>(run_.store, prompt_, paramPort(run_.main));
    params_->install();
    // The hook that is already there is kept and called first; this command only listens in after
    // it.
    auto onRead = run_.main.hooks.onParamRead;
    run_.main.hooks.onParamRead = [this, onRead](const QString& id, const QByteArray& d) {
      if (onRead) onRead(id, d);
      reads_.take(id, d);
    };
    return true;
  }

  void begin() override {
    run_.setStage(QStringLiteral("parameters"), 40);
    if (!reads_.start(*params_, run_.store, run_.result.unit.tcp))
      run_.fail(ExitUnit, QStringLiteral("the unit is neither a transmitter nor a receiver"));
  }

  void step() override {
    // Polled until the last wanted block is in. From then on the rest runs through in one call.
    if (!reads_.done()) return;
    run_.setStage(QStringLiteral("file"), 90);
    // "Сохранить XML файл" of the window, its save dialog answered with the file.
    ConfigFileController files(run_.store, prompt_, AppPaths::filesDir());
    prompt_.saveTarget = target_;
    // The controller works on the store, not on the bytes in reads_, which here only tell when the
    // blocks have arrived. On failure the prompt's last message is the reason, with '\r' replaced
    // so that it cannot disturb a terminal line.
    if (!files.aFileSaveXml()) {
      const QString why = prompt_.messages.isEmpty() ? QString() : prompt_.messages.last();
      return run_.fail(ExitUsage, QStringLiteral("cannot write %1: %2").arg(target_, QString(why).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    }
    run_.describe();
    QJsonArray blocks;
    // Cuts the "rd" off the request id: "rdParamTx" is listed as "ParamTx".
    for (const QString& id : reads_.wanted) blocks.append(id.mid(2));
    run_.result.json.insert(QStringLiteral("file"), target_);
    run_.result.json.insert(QStringLiteral("blocks"), blocks);
    run_.result.text += QStringLiteral("read:       %1\nwritten:    %2\n")
                            .arg(reads_.wanted.join(QStringLiteral(", ")), target_);
    run_.result.message = QStringLiteral("parameters -> %1").arg(target_);
    run_.succeed();
  }

  // The hook captures this, so it must be gone before the command is destroyed.
  void detach() override { run_.main.hooks.onParamRead = nullptr; }

 private:
  UnitRun& run_;
  // Declared before params_, which is given this prompt: members are destroyed in reverse order,
  // so the controller goes first.
  AnsweringPrompt prompt_;
  std::unique_ptr<ParamController> params_;
  ParamReads reads_;
  QString target_;
};

// ====================================================================== import

// One block written and read back.
struct ImportBlock {
  ParamBlock block;
  // The ids of the write and the read-back request, and the name used in messages.
  QString wr, rd, name;
  int page = -1;  // the editor page whose leave-page write serves it; -1: the Ethernet page
  // Length of the block in bytes, filled in by plan().
  int count = 0;
};

class ParamsImport : public UnitCommand {
 public:
  explicit ParamsImport(UnitRun& run) : run_(run) {}

  bool install() override {
    run_.result.stage = QStringLiteral("file");
    QString why;
    // parseCli() only checked the file, so the records are loaded here, once for each unit served.
    if (!loadImportFile(run_.options.file, &file_, &why)) {
      run_.fail(ExitUsage, why + QStringLiteral("; nothing was sent"));
      return false;
    }
    // The service code as the window has it (config.ini of the data folder).
    const AppSettings settings =
        settings::load(AppPaths::configIniPath(), settings::defaults(QString(), QString(), QString()));
    run_.store.DEF_PAROLE = settings.DEF_PAROLE;
    run_.store.SERVICE_CODE_PROBLEM = settings::serviceCodeProblem(AppPaths::configIniPath(), settings);
    prompt_.confirm = true;  // --yes: "Сохранить параметры в блок ПРЦ?" is answered OK
    params_ = std::make_unique<ParamController>(run_.store, prompt_, paramPort(run_.main));
    params_->install();
    MainControllerHooks& h = run_.main.hooks;
    auto onRead = h.onParamRead;
    h.onParamRead = [this, onRead](const QString& id, const QByteArray& d) {
      if (onRead) onRead(id, d);
      reads_.take(id, d);
      // A read counts as the read-back only after the write was acknowledged. Without acked_ an
      // answer asked for earlier could be compared with the new bytes.
      if (cur_ && id == cur_->rd && acked_) {
        readBack_ = d;
        haveReadBack_ = true;
      }
    };
    auto payload = h.paramPayload;
    h.paramPayload = [this, payload](const QString& id, int n) {
      QByteArray b = payload ? payload(id, n) : QByteArray();
      if (cur_ && id == cur_->wr) {
        // Notes the very bytes handed over for the write, since these are what the read-back must
        // equal. Fewer bytes than the n asked for mean that the block cannot go out, and step()
        // then fails the run.
        sent_ = b.left(n);
        notSent_ = b.size() < n;
      }
      return b;
    };
    auto written = h.onParamWritten;
    h.onParamWritten = [this, written](const QString& id) {
      if (written) written(id);
      if (cur_ && id == cur_->wr) acked_ = true;
    };
    TLink_mb& link = run_.main.link();
    prevTicket_ = link.OnTicket;
    link.OnTicket = [this](TLink_mb* l) {
      // Copied before the earlier handler runs, since that handler may move the link on to another
      // request.
      const QString id = l->READ_REQ().ID;
      if (prevTicket_) prevTicket_(l);
      if (id == QLatin1String("wrVivod")) vivodAcked_ = true;
    };
    return true;
  }

  void begin() override {
    const TStore& s = run_.store;
    run_.setStage(QStringLiteral("check"), 15);
    // Kind and version must match exactly, as the layout of the blocks depends on them: a file of
    // version 7.0 is refused by a unit of 7.1. This stands before the first read and so before any
    // write.
    if (s.BTX != file_.tx || s.BRX != file_.rx || s.VER_PO != file_.verPo)
      return run_.fail(ExitUsage, QStringLiteral("%1 is for %2 %3 (context/version \"%4\"), the unit is %5 %6; nothing "
                                                 "was written")
                                      .arg(QFileInfo(run_.options.file).fileName(), kindText(file_.tx, file_.rx),
                                           versionNumber(file_.verPo), file_.firmware, kindText(s.BTX, s.BRX),
                                           versionNumber(s.VER_PO)));
    run_.setStage(QStringLiteral("parameters"), 20);
    if (!reads_.start(*params_, run_.store, run_.result.unit.tcp))
      run_.fail(ExitUnit, QStringLiteral("the unit is neither a transmitter nor a receiver"));
  }

  // One pass of a state machine. First it waits for the reads and plans; then, with no current
  // block, it waits for a fresh context and takes the next one; with a current block it waits in
  // turn for the way out of service, the acknowledged write and the read-back. Each wait is a
  // plain return, and the next call tests again.
  void step() override {
    if (!planned_) {
      if (!reads_.done()) return;
      // The blocks read so far are what plan() compares with. Stopping here keeps later read-backs
      // from replacing them.
      reads_.active = false;
      planned_ = true;
      if (!plan()) return;
      return next();
    }
    if (!cur_) {
      // The next block once a context after the last one shows the unit's mode.
      if (run_.main.contextsReceived() > contextMark_) next();
      return;
    }
    if (notSent_)
      return run_.fail(ExitUnit, QStringLiteral("the %1 block was not sent (no data for %2)").arg(cur_->name, cur_->wr));
    // Leaving service comes first, so a write is not waited for until wrVivod has been answered.
    if (expectVivod_ && !vivodAcked_) return;
    if (run_.result.stage == QLatin1String("out of service")) run_.setStage(QStringLiteral("write"), percent(1));
    if (!acked_) return;
    if (run_.result.stage == QLatin1String("write")) run_.setStage(QStringLiteral("read-back"), percent(2));
    if (!haveReadBack_) return;
    // On a difference at counts the equal bytes from the start, so it is the zero-based place of
    // the first difference: sent 1 2 3 and read 1 2 5 give 2. If one side is shorter and equal so
    // far, it is the shorter length.
    if (readBack_ != sent_) {
      int at = 0;
      while (at < readBack_.size() && at < sent_.size() && readBack_[at] == sent_[at]) ++at;
      return run_.fail(ExitUnit, QStringLiteral("the %1 block read back differs from what was written (byte %2 of %3)")
                                     .arg(cur_->name)
                                     .arg(at)
                                     .arg(sent_.size()));
    }
    done_ << QStringLiteral("%1 (%2 bytes)").arg(cur_->name).arg(cur_->count);
    cur_.reset();
    // next() decides by the unit's mode whether it must be taken out of service. A context
    // received before this moment may still show the old mode, so only a later one counts.
    contextMark_ = run_.main.contextsReceived();
    // The next block, or the end, once the next context shows the unit's mode.
    if (!todo_.empty()) run_.setStage(QStringLiteral("write"), percent(0));
  }

  void detach() override {
    MainControllerHooks& h = run_.main.hooks;
    h.onParamRead = nullptr;
    h.paramPayload = nullptr;
    h.onParamWritten = nullptr;
    run_.main.link().OnTicket = prevTicket_;
  }

 private:
  // Reading takes the bar to 40; the other 60 are shared by the blocks, with 20 for each phase of
  // one. With three blocks, one done and the second in phase 2, it is 40 + (60 + 40) / 3 = 73. The
  // lower bound of 1 keeps the division valid when there is no block.
  int percent(int phase) const {
    const int n = std::max<int>(1, int(todo_.size() + done_.size() + (cur_ ? 1 : 0)));
    return 40 + (60 * int(done_.size()) + 20 * phase) / n;
  }

  // The edit copies (and the Ethernet record, which has none) take the file's values of a block.
  void takeFileValues(ParamBlock b) {
    TParamStore& p = run_.store.params;
    const TConfigRecords& f = file_.records;
    switch (b) {
      case ParamBlock::Tx:
        p.WRPARAMCONFTX = f.PARAMCONFTX;
        p.WRPARAMCOMMTX = f.PARAMCOMMTX;
        break;
      case ParamBlock::Rx:
        p.WRPARAMCONFRX = f.PARAMCONFRX;
        p.WRPARAMCOMMRX = f.PARAMCOMMRX;
        break;
      case ParamBlock::Ln: p.WRPARAMLN = f.PARAMLN; break;
      case ParamBlock::Tcp: p.PARAMTCP = f.PARAMTCP; break;
    }
  }

  // Which blocks differ from what the unit holds: those are written, each
  // as the window writes the block of an edited page.
  bool plan() {
    TStore& s = run_.store;
    std::vector<ImportBlock> all;
    if (s.BTX) all.push_back({ParamBlock::Tx, QStringLiteral("wrParamTx"), QStringLiteral("rdParamTx"),
                              QStringLiteral("transmitter"), PAGE_TX_CONF});
    else all.push_back({ParamBlock::Rx, QStringLiteral("wrParamRx"), QStringLiteral("rdParamRx"),
                        QStringLiteral("receiver"), PAGE_RX_CONF});
    if (reads_.wanted.contains(QStringLiteral("rdParamLn")))
      all.push_back({ParamBlock::Ln, QStringLiteral("wrParamLn"), QStringLiteral("rdParamLn"),
                     QStringLiteral("local network"), PAGE_LN});
    // An all-zero board address is no setting: a file without the board's
    // parameters (saved over a serial line) leaves the board alone.
    if (reads_.wanted.contains(QStringLiteral("rdParamTcp")) && file_.hasTcp)
      all.push_back({ParamBlock::Tcp, QStringLiteral("wrParamTcp"), QStringLiteral("rdParamTcp"),
                     QStringLiteral("Ethernet board"), -1});
    else if (file_.hasTcp && s.VER_PO >= 70 && !run_.result.unit.tcp)
      skipped_ << QStringLiteral("Ethernet board (it answers over Ethernet only)");
    // Ethernet parameters have no edit copy, so takeFileValues() overwrites the unit's own record.
    // This copy allows it to be put back after the comparison.
    const TPARAMTCP unitTcp = s.params.PARAMTCP;
    for (ImportBlock& b : all) {
      const std::optional<int> n = countOf(b.wr, s);
      if (!n) {
        run_.fail(ExitUnit, QStringLiteral("no length of the %1 block for this unit").arg(b.name));
        return false;
      }
      b.count = *n;
      takeFileValues(b.block);
      // The bytes the window's write would send, against those the unit holds.
      const QByteArray would = params_->paramPayload(b.wr, b.count);
      if (would == reads_.data.value(b.rd).left(b.count)) unchanged_ << b.name;
      else todo_.push_back(b);
    }
    // The file's values were only needed to build the bytes for comparison. next() puts them in
    // again, for the one block it is about to write.
    s.params.PARAMTCP = unitTcp;
    s.params.startEditCopies();

    bool outOfService = false;
    // Only blocks written by way of an editor page need the unit out of service. If just the
    // Ethernet board differs, no code is asked for.
    for (const ImportBlock& b : todo_) outOfService = outOfService || b.page >= 0;
    outOfService = outOfService && s.REGIME() != 0;
    if (outOfService) {
      run_.setStage(QStringLiteral("out of service"), percent(0));
      // "Вывести" asks for the service code; the command line takes it from the environment.
      const QString code = qEnvironmentVariable("ZARNIK_SERVICE_CODE");
      if (code.isEmpty()) {
        run_.fail(ExitUsage, QStringLiteral("the unit is in service (mode %1): taking it out of service needs the "
                                            "service code in ZARNIK_SERVICE_CODE; nothing was written")
                                 .arg(s.REGIME()));
        return false;
      }
      if (!s.SERVICE_CODE_PROBLEM.isEmpty()) {
        run_.fail(ExitUsage, s.SERVICE_CODE_PROBLEM + QStringLiteral(" Nothing was written."));
        return false;
      }
      // The code is tested against the one in config.ini here, so a wrong one ends the run while
      // the unit is still in service.
      if (!accessctl::passwordAccepted({true, code, QString()}, s.DEF_PAROLE)) {
        run_.fail(ExitUsage, QStringLiteral("ZARNIK_SERVICE_CODE is not the service code; nothing was written"));
        return false;
      }
      // Answers the password question that comes with taking the unit out of service. The lambda
      // holds its own copy of the code.
      run_.passwordAnswer = [code](const QString& user) { return PasswordAnswer{true, code, user}; };
      tookOut_ = true;
    }
    return true;
  }

  void next() {
    if (todo_.empty()) return finish();
    cur_ = todo_.front();
    todo_.erase(todo_.begin());
    // Cleared after cur_ is set and before the write is started, because the hooks match on cur_
    // and set these flags. A flag left over from the last block would let step() skip a wait.
    acked_ = haveReadBack_ = notSent_ = vivodAcked_ = false;
    sent_.clear();
    readBack_.clear();
    TStore& s = run_.store;
    takeFileValues(cur_->block);
    if (cur_->page >= 0) {
      // Looked at afresh for each block: once the first has taken the unit out of service the mode
      // is 0 and the next block goes straight to the write.
      expectVivod_ = s.REGIME() != 0;
      run_.setStage(expectVivod_ ? QStringLiteral("out of service") : QStringLiteral("write"), percent(0));
      // Leaving an edited page: out of service when the unit is not in the
      // menu mode, the block written, then read back.
      s.params.OLDACTIVEPAGEINDEX = cur_->page;
      s.params.FLAGS_EDIT[cur_->page] = true;
      params_->pageChanged();
    } else {
      expectVivod_ = false;
      run_.setStage(QStringLiteral("write"), percent(1));
      params_->aWriteParamTcp();  // and its read-back
    }
  }

  // Also reached with nothing written, when each block already equals the file. That counts as
  // success, and so does a skipped Ethernet board, which is listed as not written.
  void finish() {
    run_.describe();
    QJsonArray written, same;
    for (const QString& b : done_) written.append(b);
    for (const QString& b : unchanged_) same.append(b);
    run_.result.json.insert(QStringLiteral("file"), run_.options.file);
    run_.result.json.insert(QStringLiteral("written"), written);
    run_.result.json.insert(QStringLiteral("unchanged"), same);
    run_.result.json.insert(QStringLiteral("taken_out_of_service"), tookOut_);
    const QString none = QStringLiteral("-");
    run_.result.text += QStringLiteral("file:       %1\nwritten:    %2\nunchanged:  %3\n")
                            .arg(run_.options.file, done_.isEmpty() ? none : done_.join(QStringLiteral(", ")),
                                 unchanged_.isEmpty() ? none : unchanged_.join(QStringLiteral(", ")));
    if (!skipped_.isEmpty()) {
      run_.result.text += QStringLiteral("not written: %1\n").arg(skipped_.join(QStringLiteral(", ")));
      run_.result.json.insert(QStringLiteral("not_written"), QJsonArray::fromStringList(skipped_));
    }
    if (!done_.isEmpty()) run_.result.text += QStringLiteral("read back:  equal to what was written\n");
    if (tookOut_) run_.result.text += QStringLiteral("the unit was taken out of service for the write and stays so\n");
    run_.result.message = done_.isEmpty() ? QStringLiteral("nothing to write: the unit holds these parameters")
                                          : QStringLiteral("written and read back: %1").arg(done_.join(QStringLiteral(", ")));
    run_.succeed();
  }

  UnitRun& run_;
  ImportFile file_;
  AnsweringPrompt prompt_;
  std::unique_ptr<ParamController> params_;
  ParamReads reads_;
  bool planned_ = false;
  std::vector<ImportBlock> todo_;
  std::optional<ImportBlock> cur_;
  QStringList done_, unchanged_, skipped_;
  bool expectVivod_ = false, vivodAcked_ = false, acked_ = false, haveReadBack_ = false, notSent_ = false;
  bool tookOut_ = false;
  QByteArray sent_, readBack_;
  qint64 contextMark_ = 0;
  std::function<void(TLink_mb*)> prevTicket_;
};

}  // namespace

// Loads and checks the file without a unit. *out is set only at the very end, so after false it is
// unchanged and *why holds the reason. The window's reader supplies the records, and a second pass
// over the XML finds missing or malformed values that this reader would let through.
bool loadImportFile(const QString& path, ImportFile* out, QString* why) {
  const QString name = QFileInfo(path).fileName();
  QFile f(path);
  if (!QFileInfo(path).isFile()) {
    *why = QStringLiteral("%1: no such file").arg(path);
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    *why = QStringLiteral("%1: %2").arg(path, f.errorString());
    return false;
  }
  const QByteArray bytes = f.readAll();
  ImportFile r;
  // The window's reader first: what it refuses is refused.
  const configxml::FileResult res = configxml::readXmlConfigData(bytes, r.records, false);
  if (!res.ok) {
    *why = QStringLiteral("%1: %2").arg(name, res.error);
    return false;
  }
  QDomDocument doc;
  doc.setContent(bytes);
  const QDomElement root = doc.documentElement();

  // The unit the file is for, as the window's context display reads it.
  if (!attributeAt(root, QStringLiteral("context/version"))) {
    *why = QStringLiteral("%1: no context/version: the file names no unit").arg(name);
    return false;
  }
  // A scratch store given the file's context, so that kind and version are worked out by the same
  // code as for a connected unit.
  TStore unit;
  unit.CONTEXT = r.records.CONTEXT;
  REFRESH_CONTEXT(unit, {});
  r.tx = unit.BTX;
  r.rx = unit.BRX;
  r.verPo = unit.VER_PO;
  r.firmware = monitor::versionText(r.records.CONTEXT);
  // Equal flags mean neither kind or both; exactly one must be set, since it decides which blocks
  // are needed.
  if (r.tx == r.rx) {
    *why = QStringLiteral("%1: context/version \"%2\" names no unit kind (Tx or Rx)").arg(name, r.firmware);
    return false;
  }
  // With versions held as ten times major plus minor, 52 is firmware 5.2; a file of 5.1 gives 51
  // and is refused.
  if (r.verPo < 52) {
    *why = QStringLiteral("%1: firmware \"%2\": the XML file carries the parameter layout of firmware 5.2 and later "
                          "only")
               .arg(name, r.firmware);
    return false;
  }

  // Every attribute of the blocks that may be written.
  const bool tcpGroup = groupPresent(root, QStringLiteral("ParamTcp"));
  for (const PathEntry& p : configxml::pathTable()) {
    // The local network is needed for both kinds, the other blocks only for the kind the file
    // names. Values of the other kind may be missing or malformed, since they are not written.
    const bool needed = p.record == Record::Ln || (r.tx && (p.record == Record::ConfTx || p.record == Record::CommTx)) ||
                        (r.rx && (p.record == Record::ConfRx || p.record == Record::CommRx)) ||
                        (tcpGroup && p.record == Record::Tcp);
    if (!needed) continue;
    const std::optional<QString> text = attributeAt(root, p.path);
    if (!text) {
      *why = QStringLiteral("%1: %2 is missing").arg(name, p.path);
      return false;
    }
    const QString bad = checkValue(p, *text);
    if (!bad.isEmpty()) {
      *why = name + QStringLiteral(": ") + bad;
      return false;
    }
  }
  // Every value within its field's range: the window's editor would show and
  // write another value (the bound, or a list's byte kept) than the file's.
  configlimits::Unit u{r.tx, r.rx, r.verPo, -1, -1};
  // The lengths are those of the unit the file names, taken from the catalog through the scratch
  // store.
  u.blockCount = countOf(r.tx ? QStringLiteral("wrParamTx") : QStringLiteral("wrParamRx"), unit).value_or(-1);
  u.lnCount = countOf(QStringLiteral("wrParamLn"), unit).value_or(0);
  const std::vector<configlimits::Issue> issues = configlimits::outOfRange(r.records, u);
  if (!issues.empty()) {
    const configlimits::Issue& i = issues.front();
    *why = QStringLiteral("%1: %2 = %3 is outside its range %4 (\"%5\")").arg(name, i.path, i.value, i.range, i.caption);
    // Only the first value is spelled out: three issues give the first one and "and 2 more
    // value(s)".
    if (issues.size() > 1) *why += QStringLiteral(", and %1 more value(s) outside their range").arg(issues.size() - 1);
    return false;
  }
  // A group that holds only zeros counts as absent, so plan() does not write it to the board.
  r.hasTcp = tcpGroup && !allZero(r.records.PARAMTCP);
  *out = r;
  return true;
}

std::unique_ptr<UnitCommand> makeParamsExport(UnitRun& run) { return std::make_unique<ParamsExport>(run); }
std::unique_ptr<UnitCommand> makeParamsImport(UnitRun& run) { return std::make_unique<ParamsImport>(run); }

}  // namespace cli
