#include "app/ui/prompt_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "app/ui/about_form.h"
#include "common/russian_locale.h"
#include "app/ui/offline_dlg.h"
#include "app/ui/password_form.h"

namespace {
QString titleOr(const QString& caption) {
  return caption.isEmpty() ? QCoreApplication::applicationName() : caption;
}

// The file list with its dates in Russian: Qt's file model writes them in
// the system's locale ("18 Dec" under LC_ALL=C), the dialog's own locale aside.
class RussianDates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  static constexpr int kDateColumn = 3;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && index.column() == kDateColumn)
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return russianLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};
}  // namespace

// The window the user works in serves as the dialog's parent, so the
// dialog opens over it and, closed, hands the focus back to it instead of
// raising the main window over a parameter, test or calibration window.
QWidget* PromptDialogs::owner() const {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  if (w && w->isVisible()) return w;
  return parent_;
}

PromptDialogs::Focus::Focus(QWidget* w) : w_(w) {}

PromptDialogs::Focus::~Focus() {
  if (!w_ || !w_->isVisible()) return;
  w_->raise();
  w_->activateWindow();
}

// The toolkit's own file dialog, in Russian with Russian dates whatever the
// system's locale (a desktop's native dialog would speak the system's
// language).
QString PromptDialogs::fileDialog(bool save, const QString& caption, const QString& dir, const QString& filter) {
  const Focus back(owner());
  QFileDialog d(back.widget(), caption, dir, filter);
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setLocale(russianLocale());
  d.setProxyModel(new RussianDates(&d));
  d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (d.exec() != QDialog::Accepted) return QString();
  return d.selectedFiles().value(0);
}

QString PromptDialogs::displayText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  while (t.endsWith('\n')) t.chop(1);
  return t;
}

void PromptDialogs::message(const QString& text, const QString& caption) {
  if (suppressed_) return;
  const Focus back(owner());
  QMessageBox::information(back.widget(), titleOr(caption), displayText(text));
}

bool PromptDialogs::question(const QString& text, const QString& caption) {
  if (suppressed_) return false;
  const Focus back(owner());
  return QMessageBox::question(back.widget(), titleOr(caption), displayText(text), QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok) == QMessageBox::Ok;
}

PasswordAnswer PromptDialogs::password(const QString& userName) {
  PasswordAnswer a;
  if (suppressed_) return {false, userName, userName};
  const Focus back(owner());
  RUNPASSWORDFORM(userName, &a, back.widget());
  return a;
}

void PromptDialogs::about(const QString& text) {
  if (suppressed_) return;
  const Focus back(owner());
  RUNABOUTFORM(text, back.widget());
}

TextAnswer PromptDialogs::offline(const QString& caption) {
  TextAnswer a;
  if (suppressed_) return {false, caption};
  const Focus back(owner());
  a.text = RUNOFFLINEFORM(caption, &a.accepted, back.widget());
  return a;
}

QString PromptDialogs::openFile(const QString& caption, const QString& dir, const QString& filter) {
  if (suppressed_) return QString();
  return fileDialog(false, caption, dir, filter);
}

QString PromptDialogs::saveFile(const QString& caption, const QString& dir, const QString& filter) {
  if (suppressed_) return QString();
  return fileDialog(true, caption, dir, filter);
}

TextAnswer PromptDialogs::inputText(const QString& caption, const QString& label, const QString& defaultText) {
  TextAnswer a{false, defaultText};
  if (suppressed_) return a;
  bool ok = false;
  const Focus back(owner());
  const QString t = QInputDialog::getText(back.widget(), titleOr(caption), label, QLineEdit::Normal, defaultText, &ok);
  if (ok) a = {true, t};
  return a;
}

void PromptDialogs::errorMessage(const QString& text, const QString& caption) {
  if (suppressed_) return;
  const Focus back(owner());
  QMessageBox::critical(back.widget(), titleOr(caption), displayText(text));
}
