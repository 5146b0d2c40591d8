#include "journal/journal_controller.h"

#include <QDir>
#include <QFileInfo>

#include "archive/archive_choose.h"
#include "archive/archive_names.h"
#include "archive/unpacked_archive.h"
#include "journal/journal_files.h"
#include "common/private_files.h"
#include "core/queued_prompt.h"

namespace {

const QString kOldReadFailedBox = QStringLiteral(
    "Ошибка чтения событий из ПРЦ: аппарат не ответил.\rСобытия прочитаны не все. Проверьте подключение к "
    "аппарату и прочитайте события снова.");

// Lamp states (TLED_SOST).
constexpr int kGray = 0;
constexpr int kRed = 1;
constexpr int kGreen = 2;

constexpr int kBlock = 1024;
// Consecutive failed old-journal pages that end the read.
constexpr int kEventRetries = 5;

}  // namespace

JournalController::JournalController(TStore& store, Prompt& prompt, QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), oldJob_(store.jobs), v7Job_(store.jobs) {}

void JournalController::setStatus(JournalWindow w, int panel, const QString& t) {
  if (view_) view_->setStatus(w, panel, t);
}

void JournalController::mainStatus(int panel, const QString& t) {
  if (port.mainStatus) port.mainStatus(panel, t);
}

void JournalController::sync() {
  if (view_) view_->syncControls();
}

void JournalController::setCntProgress(int v) {
  CNT_PROGRESS = v;
  stageProgress_ = v;
  if (!store_.FLAG_SAVE_ALL) return;
  const QString t = QString::number(v) + QStringLiteral("%");
  if (port.mainProgressLabel) port.mainProgressLabel(t);
  if (view_) view_->setProgressLabel(t);
}

void JournalController::readAllEnded(bool packed) {
  CNT_PROGRESS = packed ? 100 : 0;
  stageProgress_ = CNT_PROGRESS;
  if (view_) view_->setProgressLabel(packed ? QStringLiteral("100%") : QStringLiteral("Прогресс"));
}

// ====================================================================== version-7 reading

void JournalController::aReadEvent_v7() {
  ++store_.JOURNAL.ADDR_EVENT;
  ++readSeq_;
  if (port.queueEventBuf) port.queueEventBuf(uint16_t(rgEvPage * 256 + store_.JOURNAL.ADDR_EVENT));
}

void JournalController::idleRead(bool ethernet) {
  // Firmware below 7.0 keeps no version-7 journals: it is not asked for them
  // (it would refuse every block), even when reached over Ethernet.
  const bool v7 = store_.VER_PO >= 70 || store_.VER_PO == 0;
  if ((ethernet && v7) || readingJournalsV7()) aReadEvent_v7();
}

QByteArray JournalController::eventTailPayload(uint16_t addr) const {
  // Each selection write carries the source chosen for the journal its
  // address names: the writes of the three journals go out one after another.
  const int page = addr >> 8;
  const int source = page >= 0 && page < MAX_PAGE_EV ? tailSource_[page] : rgBufEv;
  return QByteArray(1, char(uint8_t(source)));
}

void JournalController::aWriteTailEvent() { writeTail(rgEvPage, rgBufEv); }

void JournalController::writeTail(int page, int source) {
  if (page < 0 || page >= MAX_PAGE_EV || !port.queueEventTail) return;
  tailSource_[page] = source;
  port.queueEventTail(uint16_t(page * 256));
}

void JournalController::onEventTailWritten() {
  // Within a sequence (the three journals, a read-all) the acknowledgement
  // ends nothing: the sequence's next read keeps its bars.
  if (readingJournalsV7() || store_.FLAG_SAVE_ALL) return;
  if (view_) view_->hideProgress(JournalWindow::V7);
  if (port.hideMainProgress) port.hideMainProgress();
}

void JournalController::startAllRead(int page) {
  TJournalStore& j = store_.JOURNAL;
  j.OLD_PIX_PAGE = uint8_t(page);
  // A read of all events replaces the journal: its list, its lines and its
  // share of the combined list start afresh, so no event is held twice.
  j.EVENTS[page].clear();
  j.EVSTRLST[page].clear();
  j.EVENTS_ALL.clear();
  for (int p = 0; p < MAX_PAGE_EV; ++p)
    for (const TEVENT_V7& e : j.EVENTS[p]) j.EVENTS_ALL.insertByTime(e, j.yearNow, p);
}

uint16_t JournalController::ONRDEVENT(const QByteArray& data, uint16_t begAddress, bool& repeat) {
  TJournalStore& j = store_.JOURNAL;
  const int n = int(data.size());
  repeat = false;
  if (n > kBlock || rgEvPage >= MAX_PAGE_EV) return begAddress;
  if (readingJournalsV7() && (held_ || readSeq_ <= stageReadMark_)) {
    // The answer to a read sent before the journals were asked for all
    // events: the read of all events brings these again.
    if (port.linkAlive) port.linkAlive();
    j.ADDR_EVENT = uint8_t(begAddress + 1);
    return uint16_t(rgEvPage * 256 + ((begAddress & 0xFF) + 1) % 256);
  }
  const int page = rgEvPage;
  const uint16_t next = uint16_t(page * 256 + ((begAddress & 0xFF) + 1) % 256);
  const bool full = n == kBlock;
  if (rgEvPageEnabled == full) {
    rgEvPageEnabled = !full;
    sync();
  }
  const bool finished = !full && j.LENGTH_EVENT_DATA > 0;

  if (n > 0) {
    if (j.LENGTH_EVENT_DATA == 0) {
      if (rgBufEv == 1) {
        startAllRead(page);
        setStatus(JournalWindow::V7, 0, QStringLiteral("Загрузка всех событий"));
      } else {
        setStatus(JournalWindow::V7, 0, QStringLiteral("Загрузка новых событий"));
      }
    }
    j.LENGTH_EVENT_DATA += n;
    if (port.readLamp) port.readLamp(kGreen);
    lastLamp_ = kGreen;
    j.yearNow = QDate::currentDate().year();
    const TEventSink sink = j.sink(page);
    const size_t before = j.EVENTS[page].size();
    for (int i = 0; i < n; ++i) {
      const TEVINDATA r = UNPACK_VECT_EVENT(j.UNPACKER, uint8_t(data[i]), sink);
      const int lamp = r == INNOEVENT ? kGray : r == INEVENT ? kGreen : kRed;
      if (lamp != lastLamp_ && port.readLamp) port.readLamp(lamp);
      lastLamp_ = lamp;
    }
    // A plausible stamp that is no date (31 April) is reported, once per
    // block and without a modal box, so that a read never stops on it.
    for (size_t k = before; k < j.EVENTS[page].size(); ++k) {
      const TCLOCK& c = j.EVENTS[page][k].CLOCK;
      if (CHECKTIME(c, j.yearNow) && !clockMs(c)) {
        setStatus(JournalWindow::V7, 0, invalidStampText(c));
        break;
      }
    }
    const int c = int(j.EVENTS[page].size());
    const int max = full ? 1000 : c + 10;
    if (view_) view_->setProgress(JournalWindow::V7, c, max);
    if (port.mainProgress) port.mainProgress(c, max);
    const QString t = QString::asprintf("Прочитано %d событий", store_.FLAG_SAVE_EVENT_V7 ? j.EVENTS_ALL.size() : c);
    setStatus(JournalWindow::V7, 1, t);
    mainStatus(1, t);
    // Each block counts one up within its journal's share (40..49, 50..59,
    // 60..69), so the figure never falls back when the next journal begins.
    CNT_PROGRESS = std::min(CNT_PROGRESS + 1, std::max(40, stageProgress_ + 9));
    if (view_)
      view_->setProgressLabel(store_.FLAG_SAVE_ALL ? QString::number(CNT_PROGRESS) + QStringLiteral("%")
                                                   : QStringLiteral("Прогресс"));
  } else if (finished || (stage_ >= 0 && stage_ < 3 && readSeq_ > stageReadMark_)) {
    // An empty reply after data closes the read. During the three-journal
    // sequence a journal whose first reply is already empty is read too.
    REFRESHEVENTSLIST(false);
    if (view_) view_->hideProgress(JournalWindow::V7);
    if (port.hideMainProgress) port.hideMainProgress();
    j.LENGTH_EVENT_DATA = 0;
    if ((store_.FLAG_SAVE_EVENT_V7 || store_.FLAG_SAVE_ALL) && stage_ >= 0 && stage_ < 3) {
      const int done = stage_;
      runStageV7(stage_ + 1);
      if (hooks.v7JournalRead) hooks.v7JournalRead(done);
    }
  }
  if (port.linkAlive) port.linkAlive();
  repeat = full;
  // The next block read (this one again, or the next round's) carries the
  // next address: a unit takes a request with the address just answered as
  // a repeat and answers it with the same block.
  j.ADDR_EVENT = uint8_t(next);
  return next;
}

void JournalController::setEvPage(int i) {
  if (i < 0 || i >= MAX_PAGE_EV || i == rgEvPage) return;
  rgEvPage = i;
  sync();
  redraw();
}

void JournalController::setBufEv(int i) {
  if (i < 0 || i > 1 || i == rgBufEv) return;
  rgBufEv = i;
  sync();
  aWriteTailEvent();
}

void JournalController::setAnyEv(bool on) {
  chkAnyEv = on;
  sync();
  redraw();
}

void JournalController::setSort(int i) {
  if (i < 0 || i > 3) return;
  rgSort = i;
  if (rgSort > 0 && !chkGoodDate) chkGoodDate = true;
  sync();
  redraw();
}

void JournalController::setGoodDate(bool on) {
  chkGoodDate = on;
  sync();
  redraw();
}

void JournalController::setDate(const QDate& d) {
  date = d;
  if (rgSort > 0) redraw();
}

void JournalController::aReadEventAll_v7() {
  // A read-all goes on through a context poll lost on a bad line.
  if (!store_.LINKED && !store_.FLAG_SAVE_ALL) return;
  if (!store_.FLAG_SAVE_ALL) store_.ARCHIVE.FOLDERDATETIME = now();
  v7Job_.take(QStringLiteral("Сохранить все события вер.7"), [this] { cancelSequenceV7(); });
  chkAnyEv = false;
  store_.FLAG_SAVE_EVENT_V7 = true;
  store_.JOURNAL.EVENTS_ALL.clear();
  runStageV7(0);
}

// Each journal is asked for all its events before it is read, and at the end
// each is set back to new events: a unit that keeps one selection for all
// three journals and one that keeps it per journal both give every event once.
void JournalController::runStageV7(int stage) {
  stage_ = stage;
  stageReadMark_ = readSeq_;
  restarts_ = 0;
  held_ = false;
  auto beginJournal = [&](int page) {
    store_.JOURNAL.LENGTH_EVENT_DATA = 0;  // a read under way is abandoned
    setEvPage(page);
    if (rgBufEv != 1) {
      rgBufEv = 1;
      sync();
    }
    // The journal is read whole: its list starts empty even when the unit
    // has nothing in it.
    startAllRead(page);
    writeTail(page, 1);
  };
  switch (stage) {
    case 0:
      mainStatus(1, QStringLiteral("ЖС срабатываний вер.7"));
      if (view_) view_->showEventsTab();
      beginJournal(0);
      setCntProgress(40);
      break;
    case 1:
      mainStatus(1, QStringLiteral("Оперативный ЖС вер.7"));
      beginJournal(1);
      setCntProgress(50);
      break;
    case 2:
      mainStatus(1, QStringLiteral("Технологический ЖС вер.7"));
      beginJournal(2);
      setCntProgress(60);
      break;
    case 3:
      setEvPage(0);
      if (rgBufEv != 0) {
        rgBufEv = 0;
        sync();
      }
      for (int page = 0; page < MAX_PAGE_EV; ++page) writeTail(page, 0);
      setAnyEv(true);
      setCntProgress(70);
      stage_ = -1;
      if (store_.FLAG_SAVE_EVENT_V7) {
        store_.FLAG_SAVE_EVENT_V7 = false;
        aFileSaveEvent_v7();
      }
      v7Job_.release();
      break;
    default:
      stage_ = -1;
      v7Job_.release();
      break;
  }
  sync();
}

void JournalController::cancelSequenceV7() {
  if (!v7Job_.held()) return;
  if (port.dropEventBlocks) port.dropEventBlocks();
  abandonSequenceV7();
  v7Job_.release();
  setCntProgress(0);
  const QString t = QStringLiteral("Чтение событий вер.7 прервано: прервано пользователем");
  setStatus(JournalWindow::V7, 0, t);
  mainStatus(1, t);
}

bool JournalController::restartJournalAfterLostBlock() {
  if (!readingJournalsV7()) return false;
  if (++restarts_ > kJournalRestarts) return false;
  startOver();
  setStatus(JournalWindow::V7, 0,
            QStringLiteral("Блок журнала не получен: журнал читается заново (%1)").arg(restarts_));
  return true;
}

bool JournalController::restartJournal() {
  if (!readingJournalsV7()) return false;
  restarts_ = 0;
  startOver();
  setStatus(JournalWindow::V7, 0, QStringLiteral("Журнал читается заново"));
  return true;
}

void JournalController::holdSequenceV7() {
  if (!readingJournalsV7()) return;
  held_ = true;
  store_.JOURNAL.LENGTH_EVENT_DATA = 0;
}

void JournalController::startOver() {
  const int page = stage_;
  held_ = false;
  stageReadMark_ = readSeq_;
  TJournalStore& j = store_.JOURNAL;
  j.LENGTH_EVENT_DATA = 0;
  j.UNPACKER = TUnpacker{};  // no half record of the lost stream stays
  startAllRead(page);
  writeTail(page, 1);
}

void JournalController::abandonSequenceV7() {
  if (stage_ < 0 || stage_ > 2) return;
  v7Job_.release();
  stage_ = -1;
  held_ = false;
  store_.FLAG_SAVE_EVENT_V7 = false;
  store_.JOURNAL.LENGTH_EVENT_DATA = 0;  // the read under way is abandoned
  setEvPage(0);
  if (rgBufEv != 0) {
    rgBufEv = 0;
    sync();
  }
  for (int page = 0; page < MAX_PAGE_EV; ++page) writeTail(page, 0);
  setAnyEv(true);
  sync();
}

void JournalController::sessionStarted() {
  oldJob_.release();
  v7Job_.release();
  stage_ = -1;
  held_ = false;
  store_.FLAG_SAVE_EVENT_V7 = false;
  for (int& t : tailSource_) t = 0;
  lastLamp_ = -1;
  model_.clear();
  oldModel_.setDisplay(TOldDisplay{});
  if (rgBufEv != 0 || rgEvPage != 0) {
    rgBufEv = 0;
    rgEvPage = 0;
  }
  sync();
}

void JournalController::REFRESHEVENTSLIST(bool fromFile) {
  if (view_) view_->showEventsTab();
  TJournalStore& j = store_.JOURNAL;
  TEvFilter f;
  f.page = chkAnyEv ? EV_PAGE_ALL : rgEvPage;
  f.date = date;
  f.btx = store_.BTX;
  f.brx = store_.BRX;
  f.goodDate = chkGoodDate;
  f.sortMode = rgSort;
  f.fromFile = fromFile;
  f.yearNow = QDate::currentDate().year();
  TEvDisplay d;
  if (REFRESHEVLIST(j.list(f.page, fromFile), f, d, j.journals(f.page, fromFile))) {
    j.EVSTRLST[f.page] = d;
    model_.setDisplay(d);
  } else {
    model_.clear();
  }
  const QString note = chkGoodDate || rgSort > 0 ? QStringLiteral("c учетом фильтрации") : QString();
  setStatus(JournalWindow::V7, 1,
            QString::asprintf(fromFile ? "Получено %d событий из файла %s" : "Получено %d событий из ПРЦ %s",
                              model_.rowCount(), note.toUtf8().constData()));
}

std::vector<int> JournalController::btnFindTextClick(const QString& text) {
  std::vector<int> rows = model_.FINDANDSELECTITEMS(text, TEventListModel::ColNumber);
  if (rows.empty()) rows = model_.FINDANDSELECTITEMS(text, TEventListModel::ColText);
  setStatus(JournalWindow::V7, 1,
            rows.empty() ? QStringLiteral("Нет найдено совпадений текста : ") + text
                         : QStringLiteral("Найдено ") + QString::number(rows.size()) +
                               QStringLiteral(" совпадений текста : ") + text);
  return rows;
}

// ====================================================================== old journal

void JournalController::aReadEvent() {
  oldJob_.take(QStringLiteral("Читать события из ПРЦ"), [this] { cancelOldRead(); });
  if (port.queueEventPage) port.queueEventPage(0);
}

void JournalController::cancelOldRead() {
  if (!oldJob_.held()) return;
  if (port.dropEventPages) port.dropEventPages();
  oldJob_.release();
  store_.FLAG_SAVE_EVENT = false;  // nothing half-read is saved
  store_.CNT_ERR_EV = 0;
  if (view_) view_->hideProgress(JournalWindow::Old);
  if (port.hideMainProgress) port.hideMainProgress();
  const QString t = QStringLiteral("Чтение событий прервано: прервано пользователем");
  setStatus(JournalWindow::Old, 0, t);
  mainStatus(1, t);
}

void JournalController::aReadEventAll() {
  oldJob_.take(QStringLiteral("Сохранить файл событий"), [this] { cancelOldRead(); });
  if (!store_.FLAG_SAVE_ALL) store_.FLAG_SAVE_EVENT = true;
  mainStatus(1, QStringLiteral("Журнал событий"));
  aReadEvent();
}

uint16_t JournalController::onOldPage(const QByteArray& page, uint16_t begAddress, bool& again) {
  again = false;
  if (page.isEmpty()) {
    // An empty answer counts as a failed page: asked again a few times, then
    // the read ends.
    ++store_.CNT_ERR_EV;
    if (store_.CNT_ERR_EV < kEventRetries) {
      again = true;
      return begAddress;
    }
    onOldReadFailed();
    return 0;
  }
  const TOldPageStep s = storeOldPage(store_.JOURNAL, store_.VER_PO, begAddress, page);
  if (s.lastSlot >= 0) {
    if (view_) view_->setProgress(JournalWindow::Old, s.lastSlot, MAX_EVENT);
    if (port.mainProgress) port.mainProgress(s.lastSlot, MAX_EVENT);
  }
  again = s.again;
  if (s.complete) {
    if (view_) view_->hideProgress(JournalWindow::Old);
    if (port.hideMainProgress) port.hideMainProgress();
    REFRESHEVENTS();
    if (store_.FLAG_SAVE_ALL || store_.FLAG_SAVE_EVENT) {
      if (hooks.oldJournalRead) {
        hooks.oldJournalRead();
      } else {
        aFileSaveEvent();
        store_.FLAG_SAVE_EVENT = false;
      }
    }
  }
  store_.CNT_ERR_EV = 0;
  if (!again) oldJob_.release();  // the read is over
  return s.nextAddress;
}

void JournalController::onOldReadFailed() {
  oldJob_.release();
  store_.CNT_ERR_EV = 0;
  if (view_) view_->hideProgress(JournalWindow::Old);
  if (port.hideMainProgress) port.hideMainProgress();
  const QString t = QStringLiteral("Ошибка чтения событий из ПРЦ");
  setStatus(JournalWindow::Old, 0, t);
  mainStatus(1, t);
  const bool saving = store_.FLAG_SAVE_EVENT || store_.FLAG_SAVE_ALL;
  store_.FLAG_SAVE_EVENT = false;
  const bool told = saving && hooks.oldJournalFailed && hooks.oldJournalFailed();
  if (!told) showLater(this, prompt_, kOldReadFailedBox);
}

void JournalController::journalsV7Failed(const QString& reason) {
  if (!readingJournalsV7()) return;
  const bool saving = store_.FLAG_SAVE_EVENT_V7;
  abandonSequenceV7();
  const QString t = QStringLiteral("Ошибка чтения событий вер.7 из ПРЦ: ") + reason;
  setStatus(JournalWindow::V7, 0, t);
  mainStatus(1, t);
  setCntProgress(0);
  showLater(this, prompt_,
            t + (saving ? QStringLiteral(".\rФайл событий не сохранён.") : QStringLiteral(".")) +
                QStringLiteral("\rПроверьте подключение к аппарату и прочитайте события снова."));
}

void JournalController::REFRESHEVENTS() {
  const TOldDisplay d =
      ::REFRESHEVENTS(store_.JOURNAL, store_.CONTEXT.EV_EE_TAILRAM, store_.BTX, store_.BRX);
  oldModel_.setDisplay(d);
  setStatus(JournalWindow::Old, 1, QString::asprintf("Прочитано %d событий", d.rowsShown));
}
