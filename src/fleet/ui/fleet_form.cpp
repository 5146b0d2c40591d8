/*
 * Shows the fleet database in a window with two tabs, units with their visits and an event search,
 * and runs the indexing of the folders on a thread of its own. The lists are read on the GUI
 * thread through a connection opened at first use and then kept; the indexing thread opens another
 * and reaches the widgets only through calls queued to the form. Choosing a unit loads its visits,
 * and activating a visit, a change or an event hands the archive path to the openArchive callback.
 * When indexing ends, the thread is joined first, then the lists are reloaded and indexFinished is
 * emitted.
 */
#include "fleet/ui/fleet_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "fleet/fleet_index.h"

namespace fleet {

namespace {

// Holds the archive path in column 0 of visits, changes and events. It is one past Qt::UserRole,
// which the unit list uses for the kind.
constexpr int kPathRole = Qt::UserRole + 1;

// The shared look of the three lists. Uniform row heights spare Qt from measuring each row, which
// counts in long event lists; branch marks are off, as a flat list has nothing to expand.
QTreeWidget* makeList(const QStringList& headers, const QString& name, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  t->setObjectName(name);
  t->setHeaderLabels(headers);
  t->setRootIsDecorated(false);
  t->setUniformRowHeights(true);
  t->setAllColumnsShowFocus(true);
  t->header()->setStretchLastSection(true);
  return t;
}

// Indexed by the journal number of the database. The filter box and the result list both rely on
// there being three entries, so a fourth needs their bounds changed too.
const char* const kJournals[] = {"Журнал срабатываний", "Оперативный журнал", "Технологический журнал"};

}  // namespace

FleetForm::FleetForm(const DbTarget& target, const QStringList& folders, QWidget* parent)
    : TShellForm(QStringLiteral("Tfleet_form"), QStringLiteral("Парк аппаратов"), parent),
      target_(target),
      folders_(folders) {
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  tabs = new QTabWidget(central);

  // The units and the visits of the chosen one.
  auto* split = new QSplitter(Qt::Vertical, tabs);
  unitList = makeList({QStringLiteral("Тип"), QStringLiteral("Зав. номер"), QStringLiteral("Последнее посещение"),
                       QStringLiteral("Версия ПО"), QStringLiteral("Посещений")},
                      QStringLiteral("lvUnits"), split);
  visitList = makeList({QStringLiteral("Посещение"), QStringLiteral("Версия ПО"), QStringLiteral("Инженер"),
                        QStringLiteral("Изменено"), QStringLiteral("Архив")},
                       QStringLiteral("tvVisits"), split);
  // Visits have their changes as child rows, so this list needs the expand marks back.
  visitList->setRootIsDecorated(true);
  split->addWidget(unitList);
  split->addWidget(visitList);
  tabs->addTab(split, mnemonic::mark(QStringLiteral("Аппараты"), QStringLiteral("А")));

  // The event search.
  auto* events = new QWidget(tabs);
  auto* ev = new QVBoxLayout(events);
  auto* form = new QFormLayout();
  edWords = new QLineEdit(events);
  edWords->setObjectName(QStringLiteral("edWords"));
  edFrom = new QLineEdit(events);
  edFrom->setObjectName(QStringLiteral("edFrom"));
  edFrom->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
  edTo = new QLineEdit(events);
  edTo->setObjectName(QStringLiteral("edTo"));
  edTo->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
  cbJournal = new QComboBox(events);
  cbJournal->setObjectName(QStringLiteral("cbJournal"));
  // The item data goes straight into EventQuery, where -1 means every journal; the event box below
  // uses 0 for every type in the same way.
  cbJournal->addItem(QStringLiteral("Все журналы"), -1);
  for (int j = 0; j < 3; ++j) cbJournal->addItem(QString::fromUtf8(kJournals[j]), j);
  cbType = new QComboBox(events);
  cbType->setObjectName(QStringLiteral("cbType"));
  cbType->addItem(QStringLiteral("Все события"), 0);
  for (int t : {kTypeSystem, kTypeCommand, kTypeAlarmOn, kTypeAlarmOff}) cbType->addItem(eventTypeText(t), t);
  auto addRow = [&](const QString& caption, const QString& letters, QWidget* w) {
    auto* l = new QLabel(mnemonic::mark(caption, letters), events);
    // The label has the shortcut but cannot take focus; as its buddy, the input gets it.
    l->setBuddy(w);
    form->addRow(l, w);
  };
  addRow(QStringLiteral("Слова:"), QStringLiteral("л"), edWords);
  addRow(QStringLiteral("С даты:"), QStringLiteral("д"), edFrom);
  addRow(QStringLiteral("По дату:"), QStringLiteral("П"), edTo);
  addRow(QStringLiteral("Журнал:"), QStringLiteral("Ж"), cbJournal);
  addRow(QStringLiteral("Вид события:"), QStringLiteral("В"), cbType);
  ev->addLayout(form);
  btnSearch = new QPushButton(mnemonic::mark(QStringLiteral("Найти"), QStringLiteral("Н")), events);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  ev->addWidget(btnSearch, 0, Qt::AlignLeft);
  eventList = makeList({QStringLiteral("Время"), QStringLiteral("Зав. номер"), QStringLiteral("Журнал"),
                        QStringLiteral("Событие"), QStringLiteral("Архив")},
                       QStringLiteral("lvEvents"), events);
  ev->addWidget(eventList, 1);
  tabs->addTab(events, mnemonic::mark(QStringLiteral("События"), QStringLiteral("С")));
  v->addWidget(tabs, 1);

  auto* bottom = new QHBoxLayout();
  btnIndex = new QPushButton(mnemonic::mark(QStringLiteral("Обновить"), QStringLiteral("О")), central);
  btnIndex->setObjectName(QStringLiteral("btnIndex"));
  progress = new QProgressBar(central);
  progress->setObjectName(QStringLiteral("pbIndex"));
  progress->setVisible(false);
  bottom->addWidget(btnIndex);
  bottom->addWidget(progress, 1);
  v->addLayout(bottom);
  setCentralWidget(central);
  resize(900, 600);

  // Connected after the widgets exist. The slot ignores the signal's items and asks the list for
  // its current one.
  connect(unitList, &QTreeWidget::currentItemChanged, this, [this] { showUnit(); });
  connect(visitList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* i) { openItem(i); });
  connect(eventList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* i) { openItem(i); });
  for (QLineEdit* e : {edWords, edFrom, edTo}) connect(e, &QLineEdit::returnPressed, this, &FleetForm::search);
  connect(btnSearch, &QPushButton::clicked, this, &FleetForm::search);
  connect(btnIndex, &QPushButton::clicked, this, [this] { startIndex(); });
}

// The thread uses this form and its cancel flag, so it must have ended before the members go. As
// the flag is asked between archives, the wait can last as long as the archive in work.
FleetForm::~FleetForm() {
  cancel_ = true;
  if (worker_) {
    worker_->wait();
    delete worker_;
  }
}

// Stops a running index before the window closes. The thread object is left for indexDone, whose
// call may already be queued, or for the destructor.
void FleetForm::closeEvent(QCloseEvent* e) {
  cancel_ = true;
  if (worker_) worker_->wait();
  e->accept();
}

// Opens the database if need be and refills the unit list, keeping the chosen serial number. False
// with the reason in the status line; the list is cleared only after the query succeeded, so a
// failure leaves the old rows in view.
bool FleetForm::reload() {
  if (!db_) {
    auto db = std::make_unique<FleetDb>();
    QString why;
    if (!db->open(target_, &why)) {
      setStatusText(0, QStringLiteral("База парка не открыта: %1").arg(why));
      return false;
    }
    // Stored only once open, so after a failure db_ stays null and the next call tries again.
    db_ = std::move(db);
  }
  const QString keep = unitList->currentItem() ? unitList->currentItem()->text(1) : QString();
  std::vector<UnitRow> rows;
  QString why;
  if (!units(*db_, &rows, &why)) {
    setStatusText(0, why);
    return false;
  }
  unitList->clear();
  QTreeWidgetItem* current = nullptr;
  for (const UnitRow& u : rows) {
    auto* i = new QTreeWidgetItem(unitList, {u.kind, u.serial, u.lastVisit, u.firmware, QString::number(u.visits)});
    i->setData(0, Qt::UserRole, u.kind);
    // The first row is the fallback, and a row with the kept number replaces it. With "102" kept
    // and rows 101, 102, 103, current is first 101, then 102, and stays there.
    if (u.serial == keep || !current) current = i;
  }
  for (int c = 0; c < unitList->columnCount(); ++c) unitList->resizeColumnToContents(c);
  // This triggers showUnit, which writes its visit count to status field 1; the unit count is
  // therefore set afterwards.
  if (current) unitList->setCurrentItem(current);
  setStatusText(0, target_.text());
  setStatusText(1, QStringLiteral("Аппаратов: %1").arg(rows.size()));
  return true;
}

// Fills the lower list for the current unit. Kind and serial number are both passed, as units of
// different kinds may share a number.
void FleetForm::showUnit() {
  visitList->clear();
  QTreeWidgetItem* u = unitList->currentItem();
  if (!u || !db_) return;
  std::vector<VisitRow> rows;
  QString why;
  if (!history(*db_, u->text(1), u->data(0, Qt::UserRole).toString(), &rows, &why)) {
    setStatusText(0, why);
    return;
  }
  for (const VisitRow& r : rows) {
    const QString changed = r.previousId == 0 ? QStringLiteral("первое") : QString::number(r.changes.size());
    QString archive = QFileInfo(r.path).fileName();
    if (r.gone) archive += QStringLiteral(" (нет файла)");
    auto* i = new QTreeWidgetItem(visitList, {r.visit, r.firmware, r.engineer, changed, archive});
    i->setData(0, kPathRole, r.path);
    for (const ChangeRow& c : r.changes) {
      // A change reuses the visit's columns: page, caption and the value before stand under visit,
      // firmware and engineer, the new value under the changed count.
      auto* ci = new QTreeWidgetItem(i, {c.page, c.caption, c.before, QStringLiteral("→ ") + c.after, QString()});
      // The child has the path as well, so activating a change opens the archive of its visit.
      ci->setData(0, kPathRole, r.path);
    }
    i->setExpanded(!r.changes.empty());
  }
  // The last column is left out because it stretches to the remaining width.
  for (int c = 0; c < visitList->columnCount() - 1; ++c) visitList->resizeColumnToContents(c);
  if (visitList->topLevelItemCount() > 0) visitList->setCurrentItem(visitList->topLevelItem(0));
  setStatusText(1, QStringLiteral("Посещений: %1").arg(rows.size()));
}

// Runs the event search over all units, as no serial number is set, with the default limit of 1000
// rows; the count shown is that of the rows returned. On a wrong date or a failed query the
// earlier results stay.
void FleetForm::search() {
  if (!db_ && !reload()) return;
  EventQuery q;
  q.text = edWords->text().trimmed();
  q.from = dateOf(edFrom->text());
  q.to = dateOf(edTo->text());
  q.journal = cbJournal->currentData().toInt();
  q.type = cbType->currentData().toInt();
  // dateOf gives an empty string for a blank field and for a mistyped one. Only the blank may
  // pass, since an empty date means an open range and a typing error would silently widen the
  // search.
  if (!edFrom->text().trimmed().isEmpty() && q.from.isEmpty()) {
    setStatusText(0, QStringLiteral("Неверная дата: %1").arg(edFrom->text()));
    return;
  }
  if (!edTo->text().trimmed().isEmpty() && q.to.isEmpty()) {
    setStatusText(0, QStringLiteral("Неверная дата: %1").arg(edTo->text()));
    return;
  }
  std::vector<EventRow> rows;
  QString why;
  if (!events(*db_, q, &rows, &why)) {
    setStatusText(0, why);
    return;
  }
  eventList->clear();
  for (const EventRow& r : rows) {
    // A number outside the known journals gives an empty cell instead of a read past the array.
    const QString journal = r.journal >= 0 && r.journal < 3 ? QString::fromUtf8(kJournals[r.journal]) : QString();
    auto* i = new QTreeWidgetItem(eventList, {r.at, r.serial, journal, r.text, QFileInfo(r.path).fileName()});
    i->setData(0, kPathRole, r.path);
  }
  for (int c = 0; c < eventList->columnCount() - 1; ++c) eventList->resizeColumnToContents(c);
  if (eventList->topLevelItemCount() > 0) eventList->setCurrentItem(eventList->topLevelItem(0));
  setStatusText(1, QStringLiteral("Найдено событий: %1").arg(rows.size()));
}

void FleetForm::openItem(QTreeWidgetItem* item) {
  if (!item) return;
  const QString path = item->data(0, kPathRole).toString();
  if (path.isEmpty()) return;
  // Looked up at the moment of opening: the file may have been moved since the last indexing,
  // whatever the database says.
  if (!QFileInfo::exists(path)) {
    setStatusText(0, QStringLiteral("Архив не найден: %1").arg(path));
    return;
  }
  if (openArchive) openArchive(path);
}

// Starts indexing in the background and returns at once; false if a run is still going. worker_
// stays set until indexDone, so there is one run at a time.
bool FleetForm::startIndex() {
  if (worker_) return false;
  // Closing the window sets the flag; left set, it would stop the new run straight away.
  cancel_ = false;
  btnIndex->setEnabled(false);
  progress->setValue(0);
  progress->setVisible(true);
  // Copied for the thread, so it does not read the form's members while the GUI thread may use
  // them.
  const DbTarget target = target_;
  const QStringList folders = folders_;
  worker_ = QThread::create([this, target, folders] {
    // A Qt SQL connection may be used only in the thread that created it, so the form's db_ cannot
    // be shared here.
    FleetDb db;
    QString why;
    QString summary;
    if (!db.open(target, &why)) {
      summary = QStringLiteral("База парка не открыта: %1").arg(why);
    } else {
      const IndexStats st = indexFolders(
          db, folders,
          [this](int done, int total, const QString&) {
            // Widgets may be touched only on the GUI thread. The call is queued and does not wait:
            // closeEvent and the destructor block that thread in wait(), and a blocking call from
            // here would leave both waiting for each other.
            QMetaObject::invokeMethod(this, [this, done, total] {
              progress->setMaximum(total);
              progress->setValue(done);
            }, Qt::QueuedConnection);
          },
          [this] { return cancel_.load(); });
      summary = QStringLiteral("Архивов: %1, прочитано: %2, отклонено: %3, удалено: %4")
                    .arg(st.found).arg(st.read).arg(st.refused).arg(st.gone);
      if (!st.errors.isEmpty()) summary += QStringLiteral("; ошибки: ") + st.errors.join(QStringLiteral("; "));
    }
    // Posted on every path, also when the database did not open, because indexDone is what frees
    // the thread and enables the button again.
    QMetaObject::invokeMethod(this, [this, summary] { indexDone(summary); }, Qt::QueuedConnection);
  });
  worker_->start();
  return true;
}

// Runs on the GUI thread as the end of each run. The thread posts this call just before it
// finishes and may still be running, so it is joined before it is deleted.
void FleetForm::indexDone(const QString& summary) {
  if (worker_) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  progress->setVisible(false);
  btnIndex->setEnabled(true);
  reload();
  // After reload, which writes the unit count to the same status field and would otherwise replace
  // the summary.
  setStatusText(1, summary);
  // Last, so that receivers find the lists refilled and can start another run.
  emit indexFinished();
}

}  // namespace fleet
