/*
 * Keeps the passport record in the store in step with the form and saves or loads it as a ".br"
 * file. SET_INFO copies the form into the record and REFRESH_INFO copies the record back, so a
 * save begins with the first and a successful load ends with the second. The serial number lives
 * twice, as a record field and as S_NUM, and several methods bring the two together. Field
 * histories are kept apart from the record, in the folder given by files().
 */
#include "service/passport_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "archive/archive_names.h"
#include "archive/archive_zip.h"

PassportController::PassportController(TStore& store, Prompt& prompt, std::function<QString()> filesDir,
                                       QObject* parent)
    : QObject(parent), store_(store), prompt_(prompt), filesDir_(std::move(filesDir)) {}

QString PassportController::files() const {
  QString d = filesDir_ ? filesDir_() : QString();
  // The slash lets callers append a file name directly. An empty folder stays empty, since "/"
  // would mean the root and callers test for empty.
  if (!d.isEmpty() && !d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
  return d;
}

void PassportController::setStatus(const QString& text) {
  // Without a view the text is held for showPendingStatus; a later text replaces an earlier one.
  if (view_) view_->setStatus(text);
  else pendingStatus_ = text;
}

void PassportController::showPendingStatus() {
  if (!view_ || pendingStatus_.isEmpty()) return;
  view_->setStatus(pendingStatus_);
  pendingStatus_.clear();
}

void PassportController::REFRESH_INFO() {
  if (!view_) return;
  for (const InfoFieldDef& d : passport::fields())
    view_->setComboText(d.field, passport::fieldText(store_.PASSPORT.INFO, d.field).trimmed());
  view_->setDeviceFieldsEnabled(store_.LINKED);
}

void PassportController::SET_INFO() {
  if (!view_) return;
  for (const InfoFieldDef& d : passport::fields())
    passport::setFieldText(store_.PASSPORT.INFO, d.field, view_->comboText(d.field));
  // The serial number typed in the passport names the unit's archives.
  const QString typed = passport::fieldText(store_.PASSPORT.INFO, IF_DEVNUM).trimmed();
  // A blank field leaves S_NUM as it was, so the number used last can still be offered by
  // INFO_FROM_CONTEXT.
  if (!typed.isEmpty()) store_.PASSPORT.S_NUM = typed;
}

void PassportController::aClearInfo() {
  // S_NUM lies outside INFO and survives the clearing.
  passport::CLEAR_INFO(store_.PASSPORT.INFO);
  REFRESH_INFO();
}

bool PassportController::EMPTY_INFO() {
  // True means that something is missing; what is mandatory depends on whether a unit is linked.
  const bool missing = passport::missingMandatory(store_.PASSPORT.INFO, store_.LINKED);
  if (missing) prompt_.message(QString::fromUtf8(passport::EMPTY_INFO_TEXT));
  return missing;
}

void PassportController::INFO_FROM_CONTEXT(const QString& verPoLabel, const QString& deviceHeaderLabel) {
  TINFO& info = store_.PASSPORT.INFO;
  // Reads the record anew at each call, so the later test of IF_DEVNUM sees what was just stored.
  auto text = [&](InfoField f) { return passport::fieldText(info, f).trimmed(); };
  // Only blank fields are filled: what the engineer typed stands.
  if (text(IF_USER).isEmpty()) {
    store_.S_USER = QStringLiteral("Неавторизованный пользователь");
    passport::setFieldText(info, IF_USER, store_.S_USER);
  }
  if (!text(IF_DEVNUM).isEmpty()) {
    // A number typed in the passport is the one that names the archive.
    store_.PASSPORT.S_NUM = text(IF_DEVNUM);
  } else {
    // The field offers the number typed last for this unit, else nothing: a
    // made-up default would name the archive when the engineer just presses OK.
    const TextAnswer a = prompt_.inputText(store_.S_USER, QStringLiteral("Введите серийный номер"), store_.PASSPORT.S_NUM);
    // Cancelling counts as a blank number: S_NUM and the field are emptied and the message below
    // follows.
    store_.PASSPORT.S_NUM = a.accepted ? a.text.trimmed() : QString();
    passport::setFieldText(info, IF_DEVNUM, store_.PASSPORT.S_NUM);
    if (text(IF_DEVNUM).isEmpty()) prompt_.message(QStringLiteral("Не задан серийный номер"));
  }
  if (text(IF_VENDOR).isEmpty()) passport::setFieldText(info, IF_VENDOR, QStringLiteral("ЗОЛОТНИКПРОМ"));
  if (text(IF_VERDATE).isEmpty()) passport::setFieldText(info, IF_VERDATE, verPoLabel);
  if (text(IF_COMPLECT).isEmpty()) passport::setFieldText(info, IF_COMPLECT, deviceHeaderLabel);
}

bool PassportController::FILESAVEINFO() {
  const QString dir = files();
  if (dir.isEmpty() || !archive::FORCEDIRS(dir)) return false;
  const QString name = QStringLiteral("Info_id");
  // Must come before toBytes, or the file would miss what was typed since the last copy.
  SET_INFO();
  QSaveFile f(dir + name + QStringLiteral(".br"));
  const QByteArray bytes = passport::toBytes(store_.PASSPORT.INFO);
  // QSaveFile replaces the target at commit. A failed open or a short write skips the commit, so
  // an earlier file stays intact.
  const bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
  setStatus(ok ? QStringLiteral("Сохранён файл ") + name + QStringLiteral(" в : ") + archive::GET_SHORT_DIRNAME(dir)
               : QStringLiteral("Ошибка сохранения файла : ") + name);
  return ok;
}

bool PassportController::FILELOADINFO(const QString& folder, const QString& name) {
  QString dir = folder, base = name;
  // An empty folder means that the user picks the file, and a cancelled dialog returns without a
  // status text. A folder passed in must end with a slash, because the name is appended directly.
  if (dir.isEmpty()) {
    const QString path = prompt_.openFile(QStringLiteral("Загрузка файла паспортизации"), files(),
                                          QStringLiteral("Файлы паспортизации (*.br)"));
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    dir = fi.absolutePath() + QLatin1Char('/');
    base = fi.fileName();
    // The extension is added again below: "Info_id.br" becomes "Info_id" here.
    if (base.endsWith(QLatin1String(".br"))) base.chop(3);
  }
  QFile f(dir + base + QStringLiteral(".br"));
  bool ok = false;
  // Only a file of exactly the record's size is taken; anything else changes nothing.
  if (f.open(QIODevice::ReadOnly) && f.size() == SIZE_INFO) {
    TINFO info;
    // Decoded into a local record, so a failure leaves the store unchanged. Asking for one byte
    // more than the record lets fromBytes see if the file has grown since the size test.
    ok = passport::fromBytes(info, f.read(SIZE_INFO + 1));
    if (ok) store_.PASSPORT.INFO = info;
  }
  if (ok) {
    // The flags and the form are brought up to date before onLoaded runs, so the callback finds
    // the new state.
    store_.FLAG_LOAD_PARAM = true;
    store_.UNIT_DATA = true;  // what a later connection clears
    REFRESH_INFO();
    if (onLoaded) onLoaded();
  }
  setStatus(ok ? QStringLiteral("Загружен файл ") + base + QStringLiteral(" из : ") + archive::GET_SHORT_DIRNAME(dir)
               : QStringLiteral("Ошибка загрузки файла : ") + base);
  return ok;
}

void PassportController::loadHistories() {
  if (!view_) return;
  const QString dir = files();
  for (const InfoFieldDef& d : passport::fields()) {
    const QStringList items = passport::loadHistory(dir, QString::fromLatin1(d.history));
    // An empty history leaves the combo box with the items it already has.
    if (!items.isEmpty()) view_->setComboItems(d.field, items);
  }
}

void PassportController::saveHistories() {
  if (!view_) return;
  // Only the histories' own folder is made: the folder of the last save or
  // load (a packed read-all's, a removed private copy) is not brought back.
  const QString dir = files();
  if (dir.isEmpty()) return;
  for (const InfoFieldDef& d : passport::fields())
    passport::saveHistory(dir, QString::fromLatin1(d.history), view_->comboItems(d.field));
}

void PassportController::comboLeft(InfoField f) {
  if (!view_) return;
  // A local copy; the combo box keeps its own list unless setComboItems is reached.
  QStringList items = view_->comboItems(f);
  QString selected;
  if (!passport::addToHistory(items, QString(), view_->comboText(f), &selected) && !selected.isEmpty()) {
    view_->setComboItems(f, items);
  }
}
