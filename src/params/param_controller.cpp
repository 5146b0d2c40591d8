/*
 * Moves parameter blocks between the unit's replies, the records in store_.params and the controls
 * of the window, if there is one. A reply is decoded into the records and then shown by a refresh
 * routine. A write goes the other way: the take routines copy the controls into the records when
 * the link asks for the payload, so the bytes sent are the values at that moment, not those at
 * queueing time. The write actions queue the read-back right behind the write, and readBackOf_,
 * dropRead_ and jobReadBack_ tie the later callbacks to that pair. Edit flags live in
 * store_.params.FLAGS_EDIT and drive the leave-page question.
 */
#include "params/param_controller.h"

#include <QDateTime>

#include "core/queued_prompt.h"

using namespace params;

namespace {

const QString kNoKindRead = QStringLiteral("Неопределено : чтение параметров Rx или Тх");
const QString kNoKindWrite = QStringLiteral("Неопределено : запись параметров Rx или Тх");

}  // namespace

// Store and prompt are held by reference and have to outlive the controller. Nothing is attached
// here: the hooks reach this object only after install().
ParamController::ParamController(TStore& store, Prompt& prompt, TParamPort port, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), port_(std::move(port)), writeJob_(store.jobs) {}

ParamController::~ParamController() {
  // Clears the hooks so that the main controller does not call into a destroyed object.
  if (port_.attach) port_.attach(nullptr);
}

void ParamController::install() {
  if (port_.attach) port_.attach(this);
}

QString ParamController::shortReplyText(int received, int expected) {
  return QStringLiteral("Ответ короче ожидаемого: получено %1 из %2 байт, недостающие поля обнулены")
      .arg(received)
      .arg(expected);
}

void ParamController::setStatus(int panel, const QString& text) {
  // Panels 0 and 1 are remembered for a window built later; another index is only passed on to a
  // view that exists.
  if (panel == 0 || panel == 1) status_[panel] = text;
  if (view_) view_->setStatusText(panel, text);
}

// A null view is accepted and detaches the window; the kept page enables and texts stay for the
// next one. Records are not shown from here.
void ParamController::setView(ParamView* view) {
  view_ = view;
  if (!view_) return;
  if (kindPages_) setParamKindPages(kindPages_->first, kindPages_->second);
  if (pkdPage_) setPkdPageEnabled(*pkdPage_);
  for (int panel = 0; panel < 2; ++panel)
    if (!status_[panel].isEmpty()) view_->setStatusText(panel, status_[panel]);
}

// Built anew for each pass over the rows, so a changed software version or developer switch takes
// effect at the next refresh, take or compare. Without the developerView hook the developer rules
// are off.
FieldFacts ParamController::facts(bool rx) const {
  FieldFacts f;
  f.verPo = store_.VER_PO;
  f.rxKind = rx;
  f.developer = developerView ? developerView() : false;
  return f;
}

// ====================================================================== replies

void ParamController::endWriteJob(const QString& id) {
  // Compares what follows the two-letter prefix, so "wrParamTx" and "rdParamTx" both end the job
  // whose read-back is "rdParamTx". A request of another block leaves the job held.
  if (!writeJob_.held() || id.mid(2) != jobReadBack_.mid(2)) return;
  jobReadBack_.clear();
  writeJob_.release();
}

void ParamController::onParamRead(const QString& id, const QByteArray& data) {
  ParamBlock block;
  if (!blockOfRequest(id, &block)) return;
  // Released by a destructor so that the early return for a dropped reply ends the job too. On the
  // normal path the job stays held until the records, the pages and onReadStageDone are done.
  struct EndJob {
    ParamController* c;
    QString id;
    ~EndJob() { c->endWriteJob(id); }  // once the reply is taken
  } endJob{this, id};
  // One reply is dropped, not the block for good: the id is cleared here and the next read of the
  // same block is shown.
  if (!dropRead_.isEmpty() && id == dropRead_) {
    // The unit still holds what it had; the window keeps the user's edits.
    dropRead_.clear();
    if (view_) view_->hideProgress();
    return;
  }
  // The read-back came while its write still had no outcome. Forgetting the write here makes
  // keepEdits() ignore a later failure of it, because the window is about to show the unit's
  // values. For example, "rdParamTx" clears a readBackOf_ of "wrParamTx".
  if (!readBackOf_.isEmpty() && id == QStringLiteral("rd") + readBackOf_.mid(2)) readBackOf_.clear();  // not sent
  const std::optional<int> n = port_.requestCount ? port_.requestCount(id) : std::nullopt;
  // With no count from the catalogue the reply is measured against its own size: 40 bytes received
  // are then 40 expected.
  const int expected = n.value_or(int(data.size()));
  const DecodeResult r = decodeParamReply(store_.params, block, data, store_.VER_PO, expected);
  switch (block) {
    case ParamBlock::Tx:
      refreshTx();
      setStatus(1, QStringLiteral("Прочитаны из ПРЦ параметры Tx"));
      break;
    case ParamBlock::Rx:
      refreshRx();
      setStatus(1, QStringLiteral("Прочитаны из ПРЦ параметры Rx"));
      break;
    case ParamBlock::Ln: refreshLn(); break;
    case ParamBlock::Tcp: refreshTcp(); break;
  }
  // Goes to panel 0, so the "read" text just put into panel 1 stays visible beside it.
  if (r.shortReply()) setStatus(0, shortReplyText(r.received, r.expected));
  if (view_) view_->hideProgress();
  // Comes last because the hook may go on with the next stage of a save, which needs this block
  // already decoded.
  if ((store_.FLAG_SAVE_PARAM || store_.FLAG_SAVE_ALL) && onReadStageDone) onReadStageDone(block);
}

// Supplies the bytes of a queued write. Without a view the controls are not taken and the block is
// assembled from the records as they stand. An id that names no parameter block yields an empty
// array.
QByteArray ParamController::paramPayload(const QString& id, int count) {
  ParamBlock block;
  if (!blockOfRequest(id, &block)) return {};
  switch (block) {
    case ParamBlock::Tx: takeTx(); break;
    case ParamBlock::Rx: takeRx(); break;
    case ParamBlock::Ln: takeLn(); break;
    case ParamBlock::Tcp: takeTcp(); break;
  }
  const QByteArray b = assembleWriteBlock(store_.params, block, store_.VER_PO);
  if (view_) view_->setProgress(count, progressScale(block));
  // The catalogue's count limits the block: of 120 assembled bytes with a count of 100 the first
  // 100 go out. A block shorter than the count is not padded here.
  return b.left(count);
}

void ParamController::onParamWritten(const QString& id) {
  ParamBlock block;
  if (!blockOfRequest(id, &block)) return;
  // The write got through, so its read-back is to be shown; with the id cleared keepEdits() no
  // longer applies to it.
  if (id == readBackOf_) readBackOf_.clear();
  if (saveXmlAfterWrite) saveXmlAfterWrite();
  switch (block) {
    case ParamBlock::Tx: setStatus(1, QStringLiteral("Записаны в ПРЦ параметры Tx")); break;
    case ParamBlock::Rx: setStatus(1, QStringLiteral("Записаны в ПРЦ параметры Rx")); break;
    case ParamBlock::Ln: setStatus(1, QStringLiteral("Записаны в ПРЦ параметры локальной сети")); break;
    case ParamBlock::Tcp: setStatus(1, QStringLiteral("Записаны в ПКД параметры ПКД")); break;
  }
  if (view_) view_->hideProgress();
  // Only Tx and Rx writes set the configuration date; the XML hook above runs for all four blocks.
  // In the format MM is the month and mm the minutes, so the case of the letters matters.
  if ((block == ParamBlock::Tx || block == ParamBlock::Rx) && setConfDate)
    setConfDate(QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd__hh_mm_ss")));
}

QString ParamController::notWrittenText(ParamBlock block) {
  switch (block) {
    case ParamBlock::Tx: return QStringLiteral("параметры Tx не записаны в ПРЦ");
    case ParamBlock::Rx: return QStringLiteral("параметры Rx не записаны в ПРЦ");
    case ParamBlock::Ln: return QStringLiteral("параметры локальной сети не записаны в ПРЦ");
    case ParamBlock::Tcp: break;
  }
  return QStringLiteral("параметры ПКД не записаны в ПКД");
}

QString ParamController::writeFailedBox(ParamBlock block, bool refused) {
  QString t = notWrittenText(block);
  // The phrase starts in lower case because the status texts put it after a colon; here it opens
  // the sentence.
  t[0] = t[0].toUpper();
  if (refused)
    return t + QStringLiteral(": аппарат отклонил запись.\rИзменения остались в окне параметров. Проверьте, что "
                              "аппарат выведен из работы, и запишите параметры снова.");
  return t + QStringLiteral(": аппарат не ответил.\rИзменения остались в окне параметров. Проверьте подключение к "
                            "аппарату, прочитайте параметры из ПРЦ и запишите их снова.");
}

// The job is not released here: the read-back is still queued, and its reply or its failure ends
// it.
void ParamController::onParamWriteFailed(const QString& id) {
  ParamBlock block;
  if (!blockOfRequest(id, &block)) return;
  setStatus(1, QStringLiteral("Нет ответа от аппарата: ") + notWrittenText(block));
  if (view_) view_->hideProgress();
  keepEdits(id, block);
  showLater(this, prompt_, writeFailedBox(block, false));
}

void ParamController::onParamRequestEnded(const QString& id, const QString& reason) {
  ParamBlock block;
  if (!blockOfRequest(id, &block)) return;
  // The connection is gone, so the job is ended here instead of waiting for a read-back. This
  // applies to a read as well as to a write.
  endWriteJob(id);
  if (view_) view_->hideProgress();
  // A read-back of a write that did not get through stays dropped: the
  // next reply of that block (the check of a unit that came back) does not
  // replace the edits that were never written.
  if (!id.startsWith(QLatin1String("wr"))) return;
  const QString text = QStringLiteral("Запись параметров не выполнена: ") + reason;
  setStatus(1, text);
  // The edits stand whether or not the read-back was asked for yet.
  readBackOf_ = id;
  // The id was stored just above so that the check in keepEdits() passes even if the write was not
  // recorded yet.
  keepEdits(id, block);
  showLater(this, prompt_, text + QStringLiteral(".\rИзменения остались в окне параметров."));
}

// Same course as an unanswered write, with other texts: the edits are kept and the job runs on
// until the read-back has its outcome.
void ParamController::onParamWriteRefused(const QString& id) {
  ParamBlock block;
  if (!blockOfRequest(id, &block)) return;
  setStatus(1, QStringLiteral("Аппарат отклонил запрос: ") + notWrittenText(block));
  if (view_) view_->hideProgress();
  keepEdits(id, block);
  showLater(this, prompt_, writeFailedBox(block, true));
}

void ParamController::keepEdits(const QString& id, ParamBlock block) {
  // A write that is not the one waiting for its read-back changes nothing, so an outdated outcome
  // cannot cause a later read to be dropped.
  if (id != readBackOf_) return;
  // The edits stand: the marks of the block's pages come back, its read-back is not shown.
  dropRead_ = QStringLiteral("rd") + id.mid(2);
  readBackOf_.clear();
  // The page flag may already be off, since pageChanged() clears it before asking. COMPEDIT()
  // finds it again by comparing the controls' values with the records. The board block has no
  // branch because its page carries no marks.
  if (block == ParamBlock::Tx) {
    COMPEDIT(PAGE_TX_CONF);
    COMPEDIT(PAGE_TX_COMM);
  } else if (block == ParamBlock::Rx) {
    COMPEDIT(PAGE_RX_CONF);
    COMPEDIT(PAGE_RX_COMM);
  } else if (block == ParamBlock::Ln) {
    COMPEDIT(PAGE_LN);
  }
}

void ParamController::onParamReadFailed(const QString& id) {
  // The read-back of a refused write went unanswered: the next read of the
  // block is the user's own and is shown.
  if (id == dropRead_) dropRead_.clear();
  // Only the read-back the job currently waits for ends it. When a second write has moved the job
  // on, a failure of the first block's read leaves it held.
  if (id == jobReadBack_) endWriteJob(id);
}

// The refresh routines for Tx, Rx and the local network also clear the change marks, so after this
// no page counts as edited.
void ParamController::refillParamEditor() {
  refreshTx();
  refreshRx();
  refreshLn();
  refreshTcp();
}

void ParamController::recordsLoaded() {
  // Has to come before the refill: the pages are filled from store_.params, and the edit copies
  // must already start from the loaded records.
  store_.params.startEditCopies();
  refillParamEditor();
}

void ParamController::sessionStarted() {
  jobReadBack_.clear();
  writeJob_.release();
  // A drop left over from the last unit would swallow the first read of that block from the new
  // one.
  dropRead_.clear();
  refillParamEditor();
}

void ParamController::setParamKindPages(bool txEnabled, bool rxEnabled) {
  // Stored before the view is tested, so that setView() can repeat it to a window opened later.
  kindPages_ = std::make_pair(txEnabled, rxEnabled);
  if (!view_) return;
  view_->setPageEnabled(PAGE_TX_CONF, txEnabled);
  view_->setPageEnabled(PAGE_TX_COMM, txEnabled);
  view_->setPageEnabled(PAGE_RX_CONF, rxEnabled);
  view_->setPageEnabled(PAGE_RX_COMM, rxEnabled);
}

void ParamController::setPkdPageEnabled(bool enabled) {
  pkdPage_ = enabled;
  if (view_) view_->setPageEnabled(PAGE_TCP, enabled);
}

// ====================================================================== actions

bool ParamController::queueRead(const char* id) {
  // The count is asked first because it becomes the progress bar's maximum: a count of 96 starts
  // the bar at 0 of 96. If there is no count or the port refuses, the bar is left alone and false
  // is returned.
  const QString name = QLatin1String(id);
  const std::optional<int> n = port_.requestCount ? port_.requestCount(name) : std::nullopt;
  if (!n || !port_.queue(name)) return false;
  if (view_) view_->setProgress(0, *n);
  return true;
}

bool ParamController::queueWrite(const char* id) {
  const QString name = QLatin1String(id);
  const std::optional<int> n = port_.requestCount ? port_.requestCount(name) : std::nullopt;
  if (!n) return false;
  // The Tx block's length depends on the software version. Where it is not known the write is
  // stopped before it reaches the queue, and the status names the version.
  if (name == QLatin1String("wrParamTx") && !txWriteLengthKnown(store_.VER_PO, store_.FLAG_CHECK_STRUCT)) {
    setStatus(1, QStringLiteral("Запись параметров Tx не выполнена: длина блока для версии ПО %1 неизвестна")
                     .arg(store_.VER_PO));
    return false;
  }
  return port_.queue(name);
}

void ParamController::aReadParam() {
  if (!store_.LINKED) return;
  // BTX is tested first and wins if both flags are set. With neither set no request can be chosen,
  // and the main window gets a message instead.
  const char* id = store_.BTX ? "rdParamTx" : store_.BRX ? "rdParamRx" : nullptr;
  if (!id) {
    if (port_.mainStatus) port_.mainStatus(1, kNoKindRead);
    return;
  }
  queueRead(id);
}

void ParamController::aReadParamLn() { queueRead("rdParamLn"); }
void ParamController::aReadParamTcp() { queueRead("rdParamTcp"); }

// Unlike aReadParam() this does not test LINKED; a request the port gives no count for ends as
// false in queueWrite().
bool ParamController::aWriteParam() {
  const char* id = store_.BTX ? "wrParamTx" : store_.BRX ? "wrParamRx" : nullptr;
  if (!id) {
    if (port_.mainStatus) port_.mainStatus(1, kNoKindWrite);
    return false;
  }
  return writeAndReadBack(id);
}

bool ParamController::aWriteParamLn() { return writeAndReadBack("wrParamLn"); }
bool ParamController::aWriteParamTcp() {
  // A template's board record is the editor's defaults: the same MAC and IP
  // address for every board prepared from it. Its write is confirmed once.
  if (store_.params.boardFromTemplate) {
    // A "no" leaves the flag set, so the next attempt asks again. A "yes" clears it, which also
    // removes the template notes from the address fields at the next refresh.
    if (!prompt_.question(kTemplateBoardQuestion)) return false;
    store_.params.boardFromTemplate = false;
  }
  return writeAndReadBack("wrParamTcp");
}

const QString ParamController::kTemplateBoardQuestion =
    QStringLiteral("Параметры ПКД взяты из шаблона: MAC-адрес, IP-адрес, маска и шлюз — значения по умолчанию, "
                   "одинаковые для всех плат. Записать их в ПКД?");

bool ParamController::writeAndReadBack(const char* wr) {
  // Another job (a read-all, a journal read) is never joined by a write.
  if (store_.jobs.busy() && !writeJob_.held()) {
    setStatus(1, store_.jobs.busyText());
    return false;
  }
  if (!queueWrite(wr)) return false;
  readBackOf_ = QLatin1String(wr);
  // Swaps the prefix: "wrParamLn" becomes "rdParamLn".
  const QByteArray rd = "rd" + QByteArray(wr).mid(2);
  // The job ends with the read-back (a write of a second block in the same
  // step moves it on to that block's read-back).
  writeJob_.take(QStringLiteral("Запись параметров"), {});
  // Replaces the read-back of an earlier write. After Tx and then Ln, the reply to "rdParamTx" no
  // longer ends the job and the one to "rdParamLn" does.
  jobReadBack_ = QString::fromLatin1(rd);
  // Its result is not passed on: the caller learns whether the write was queued.
  queueRead(rd.constData());
  return true;
}

// ====================================================================== pages

// Shows a row's controls; those holding a stored value outside the row's
// range are marked with what they show and write instead.
void ParamController::showRow(const FieldRow& r, const FieldFacts& f) {
  // A row not in force for this version is still shown, but its stored bytes are not checked
  // against the range.
  const bool check = rowInForce(r, f.verPo);
  for (int i = 0; i < r.count; ++i) {
    const QString name = controlName(r, i);
    const ControlValue cur = view_->controlValue(name);
    const ControlValue v = showField(store_.params, r, i, cur, f);
    // Written only on a difference; a control that already shows the value is left untouched.
    if (!(v == cur)) view_->setControlValue(name, v);
    const uint8_t* p = check ? fieldByte(store_.params, r, i, false, f) : nullptr;
    QString note;
    if (p && !rowValueValid(r, p, f.verPo))
      note = outOfRangeNote(r, QByteArray(reinterpret_cast<const char*>(p), rowWidth(r)), v, f.verPo);
    // Called with an empty note too, which removes the mark left by an earlier value.
    view_->setControlOutOfRange(name, note);
    view_->setControlTemplate(name, templateNote(r));
  }
}

QString ParamController::templateNote(const FieldRow& r) const {
  // The addresses that make a board itself: a template holds the same
  // default for every board prepared from it.
  const QLatin1String name(r.control);
  const bool address = name == QLatin1String("edMac") || name == QLatin1String("edTcp");
  return store_.params.boardFromTemplate && address ? kTemplateFieldNote : QString();
}

const QString ParamController::kTemplateFieldNote =
    QStringLiteral("Шаблон: значение по умолчанию, одинаковое для всех плат. Проверьте адрес.");

void ParamController::showRows(int page, bool rx) {
  if (!view_) return;
  const FieldFacts f = facts(rx);
  for (const FieldRow* r : pageRows(page)) showRow(*r, f);
}

void ParamController::takeRows(int page, bool rx) {
  // Without a window the records stay as they are, so a write then sends what they already hold.
  if (!view_) return;
  const FieldFacts f = facts(rx);
  for (const FieldRow* r : pageRows(page))
    for (int i = 0; i < r->count; ++i) takeField(store_.params, *r, i, view_->controlValue(controlName(*r, i)), f);
}

// Below 5.2 the network address and parity of the configuration record are
// shown on the local-network page.
void ParamController::showOldLnRows(bool rx) {
  if (!view_) return;
  const FieldFacts f = facts(rx);
  // Both names have to exist in the field table, because the row found is dereferenced directly.
  for (const char* c : {"spnNetAddr", "cbLN_Chet"}) showRow(*findRow(QLatin1String(c)), f);
}

void ParamController::takeOldLnRows(bool rx) {
  if (!view_) return;
  const FieldFacts f = facts(rx);
  for (const char* c : {"spnNetAddr", "cbLN_Chet"})
    takeField(store_.params, *findRow(QLatin1String(c)), 0, view_->controlValue(QLatin1String(c)), f);
}

void ParamController::refillGps(const QString& control) {
  if (!view_) return;
  // The number of items tells whether the list fits the version; with an equal count the list
  // stays. The refresh routines call this before showRows(), so that the list is in place when its
  // value is set.
  const QStringList items = gpsItems(store_.VER_PO);
  if (view_->listItemCount(control) != items.size()) view_->setListItems(control, items);
}

void ParamController::applyEnables(int page, bool rx) {
  if (!view_) return;
  const FieldFacts f = facts(rx);
  // Read from the records, not from the controls, so the rules follow what was last taken or
  // decoded.
  const ConfFacts c = confFacts(store_.params, rx, store_.VER_PO);
  for (const FieldRow* r : pageRows(page)) {
    const bool on = rowEnabled(*r, c, f);
    for (int i = 0; i < r->count; ++i) view_->setControlEnabled(controlName(*r, i), on);
  }
  for (const GroupRow& g : groupTable())
    if (g.page == page) view_->setGroupEnabled(page, QString::fromUtf8(g.caption), groupEnabled(g, c, f));
  // Block 1 stays visible whatever the count. With c.blocks of 2, blocks 1 and 2 show and 3 and 4
  // are hidden.
  if (page == PAGE_TX_COMM || page == PAGE_RX_COMM)
    for (int n = 1; n <= 4; ++n) view_->setBlockVisible(page, n, n == 1 || c.blocks >= n);
}

void ParamController::applyLnGroups() {
  if (!view_) return;
  const FieldFacts f = facts(store_.BRX && !store_.BTX);
  // Default facts are used here, not those of a Tx or Rx record. refreshLn() calls this after
  // applyEnables(), so for the groups of this page the result set here stands.
  const ConfFacts c;
  for (const GroupRow& g : groupTable())
    if (g.page == PAGE_LN) view_->setGroupEnabled(PAGE_LN, QString::fromUtf8(g.caption), groupEnabled(g, c, f));
}

void ParamController::refreshTx() {
  // While set, controlEdited() and controlFinished() return at once, so values the program puts
  // into controls do not count as user edits. It is a plain flag, not a counter: a refresh must
  // not run inside another one.
  refreshing_ = true;
  refillGps(QStringLiteral("cbGPSsnh_Tx"));
  showRows(PAGE_TX_CONF, false);
  // For older versions these two fields belong to the configuration record, so they are shown here
  // and refreshLn() leaves them alone.
  if (!lnCurrent(store_.VER_PO)) showOldLnRows(false);
  applyEnables(PAGE_TX_CONF, false);
  applyLnGroups();
  showRows(PAGE_TX_COMM, false);
  applyEnables(PAGE_TX_COMM, false);
  // Marks go last, once the controls show the records again.
  DEFCOLOR(PAGE_TX_CONF);
  DEFCOLOR(PAGE_TX_COMM);
  refreshing_ = false;
}

void ParamController::refreshRx() {
  refreshing_ = true;
  refillGps(QStringLiteral("cbGPSSnh_Rx"));
  showRows(PAGE_RX_CONF, true);
  if (!lnCurrent(store_.VER_PO)) showOldLnRows(true);
  applyEnables(PAGE_RX_CONF, true);
  applyLnGroups();
  showRows(PAGE_RX_COMM, true);
  applyEnables(PAGE_RX_COMM, true);
  DEFCOLOR(PAGE_RX_CONF);
  DEFCOLOR(PAGE_RX_COMM);
  refreshing_ = false;
}

void ParamController::refreshLn() {
  refreshing_ = true;
  const bool rx = store_.BRX && !store_.BTX;
  // For older versions the page's values come from refreshTx() or refreshRx(); only the enables
  // are set here.
  if (lnCurrent(store_.VER_PO)) showRows(PAGE_LN, rx);
  applyEnables(PAGE_LN, rx);
  applyLnGroups();
  // The tab the user chose stays chosen; only a page of the other kind of
  // unit gives way to the first page of this one.
  if (view_) {
    const int cur = view_->currentPage();
    const bool txPage = cur == PAGE_TX_CONF || cur == PAGE_TX_COMM;
    const bool rxPage = cur == PAGE_RX_CONF || cur == PAGE_RX_COMM;
    // A Tx unit with the window on PAGE_RX_COMM moves to PAGE_TX_CONF; the local-network and board
    // pages stay where they are.
    if (store_.BTX && rxPage) view_->setCurrentPage(PAGE_TX_CONF);
    else if (store_.BRX && !store_.BTX && txPage) view_->setCurrentPage(PAGE_RX_CONF);
  }
  DEFCOLOR(PAGE_LN);
  refreshing_ = false;
}

void ParamController::refreshTcp() {
  refreshing_ = true;
  // No marks are cleared: the compare routines stop at PAGE_LN, and this page has no edit flag.
  showRows(PAGE_TCP, false);
  refreshing_ = false;
}

void ParamController::takeTx() {
  takeRows(PAGE_TX_CONF, false);
  takeRows(PAGE_TX_COMM, false);
  if (!lnCurrent(store_.VER_PO)) takeOldLnRows(false);
  // Set after the rows are taken, so no control can override it, and in both record layouts, so
  // the written block has it whichever one is used.
  store_.params.WRPARAMCONFTX.COM232 = 1;
  store_.params.WRPARAMCONFTX_OLD.COM232 = 1;
}

void ParamController::takeRx() {
  takeRows(PAGE_RX_CONF, true);
  takeRows(PAGE_RX_COMM, true);
  if (!lnCurrent(store_.VER_PO)) takeOldLnRows(true);
  // Same rule as in takeTx(): both layouts, after the controls.
  store_.params.WRPARAMCONFRX.COM232 = 1;
  store_.params.WRPARAMCONFRX_OLD.COM232 = 1;
}

void ParamController::takeLn() {
  if (lnCurrent(store_.VER_PO)) takeRows(PAGE_LN, store_.BRX && !store_.BTX);
}

void ParamController::takeTcp() { takeRows(PAGE_TCP, false); }

bool ParamController::COMPEDIT(int page) {
  // A page without marks counts as unchanged and nothing is taken from it.
  if (page < 0 || page > PAGE_LN) return true;
  const bool rx = page == PAGE_RX_CONF || page == PAGE_RX_COMM || (page == PAGE_LN && store_.BRX && !store_.BTX);
  // A command or configuration page takes its whole block, both pages, though only the given page
  // is compared and flagged below.
  switch (page) {
    case PAGE_TX_CONF:
    case PAGE_TX_COMM: takeTx(); break;
    case PAGE_RX_CONF:
    case PAGE_RX_COMM: takeRx(); break;
    default: takeLn(); break;
  }
  const FieldFacts f = facts(rx);
  bool same = true;
  for (const FieldRow* r : pageRows(page)) {
    // Rows not meant for comparison are taken into the records but neither marked nor counted.
    if (!r->compared) continue;
    for (int i = 0; i < r->count; ++i) {
      const bool differs = fieldDiffers(store_.params, *r, i, f);
      if (view_) view_->setControlMarked(controlName(*r, i), differs);
      if (differs) same = false;
    }
  }
  // Computed afresh each time, so typing the old value back in clears the flag again: 5 changed to
  // 7 sets it, back to 5 resets it.
  store_.params.FLAGS_EDIT[page] = !same;
  return same;
}

void ParamController::DEFCOLOR(int page) {
  if (page < 0 || page > PAGE_LN) return;
  if (view_)
    for (const FieldRow* r : pageRows(page))
      if (r->compared)
        for (int i = 0; i < r->count; ++i) view_->setControlMarked(controlName(*r, i), false);
  // Cleared even without a window, so the flag does not outlive a refresh made before one exists.
  // The records are not touched.
  store_.params.FLAGS_EDIT[page] = false;
}

// ====================================================================== window events

void ParamController::controlEdited(int page) {
  if (refreshing_) return;
  COMPEDIT(page);
}

void ParamController::controlFinished(const QString& control) {
  if (!view_ || refreshing_) return;
  const FieldRow* r = findRow(control);
  // Both limits negative means the field has no clamps: lo -1 with hi -1 is skipped, lo 0 with hi
  // -1 is not.
  if (!r || r->kind != FieldKind::Number || (r->lo < 0 && r->hi < 0)) return;
  ControlValue v = view_->controlValue(control);
  const QString taken = QString::number(takeNumber(v.text, r->def, r->lo, r->hi));
  // Surrounding blanks do not count: " 12 " taken as 12 is left as typed.
  if (v.text.trimmed() == taken) return;
  v.text = taken;
  view_->setControlValue(control, v);
  // The text was replaced by the program, so the page is compared again with the value now shown.
  controlEdited(r->page);
}

// Remembers the page being left, because by the time of pageChanged() the view's current page is
// already the new one.
void ParamController::pageChanging(int oldPage) { store_.params.OLDACTIVEPAGEINDEX = oldPage; }

void ParamController::pageChanged(bool byUser) {
  const int p = store_.params.OLDACTIVEPAGEINDEX;
  // A switch the program makes asks nothing: the page keeps its edits and marks.
  if (!byUser) return;
  // The board page lies beyond PAGE_LN and so is left without a question.
  if (p < 0 || p > PAGE_LN || !store_.params.FLAGS_EDIT[p]) return;
  // Nothing can be written while the unit does not answer: the marks stay
  // until a write, a read or a load replaces them.
  if (!store_.LINKED) return;
  // Cleared before asking, since events still run while the question is open and another page
  // change must not ask about the same page again.
  store_.params.FLAGS_EDIT[p] = false;
  // Noted before the question to detect a unit that was swapped meanwhile. Without the session
  // hook the check below is skipped.
  const int session = port_.session ? port_.session() : 0;
  const bool write = prompt_.question(QStringLiteral("Параметры в окне изменены. Сохранить параметры в блок ПРЦ?"));
  if (port_.session && port_.session() != session) {
    // The unit went while the question was open: cancelled, the edits stay
    // marked, and nothing is written to or read from whatever answers now.
    COMPEDIT(p);
    setStatus(1, QStringLiteral("Запись параметров отменена: связь с аппаратом прервана"));
    return;
  }
  if (write) {
    // A unit in service is taken out of service before the write is queued.
    if (store_.REGIME() != 0 && port_.aVivod) port_.aVivod();
    // The write queues the read-back of its block.
    if (p <= PAGE_RX_COMM ? aWriteParam() : aWriteParamLn()) return;
  }
  // Pages up to PAGE_RX_COMM read the Tx or Rx block according to the unit's kind flags, not the
  // page index. After a "no" this read brings back the unit's values in place of the edits.
  if (p <= PAGE_RX_COMM) aReadParam();
  else aReadParamLn();
}
