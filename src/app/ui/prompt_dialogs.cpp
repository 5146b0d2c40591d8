#include "app/ui/prompt_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "app/ui/about_form.h"
#include "app/ui/offline_dlg.h"
#include "app/ui/password_form.h"

namespace {
QString titleOr(const QString& caption) {
  return caption.isEmpty() ? QCoreApplication::applicationName() : caption;
}
}  // namespace

QString PromptDialogs::displayText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  while (t.endsWith('\n')) t.chop(1);
  return t;
}

void PromptDialogs::message(const QString& text, const QString& caption) {
  if (suppressed_) return;
  QMessageBox::information(parent_, titleOr(caption), displayText(text));
}

bool PromptDialogs::question(const QString& text, const QString& caption) {
  if (suppressed_) return false;
  return QMessageBox::question(parent_, titleOr(caption), displayText(text), QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok) == QMessageBox::Ok;
}

PasswordAnswer PromptDialogs::password(const QString& userName) {
  PasswordAnswer a;
  if (suppressed_) return {false, userName, userName};
  RUNPASSWORDFORM(userName, &a, parent_);
  return a;
}

void PromptDialogs::about(const QString& text) {
  if (!suppressed_) RUNABOUTFORM(text, parent_);
}

TextAnswer PromptDialogs::offline(const QString& caption) {
  TextAnswer a;
  if (suppressed_) return {false, caption};
  a.text = RUNOFFLINEFORM(caption, &a.accepted, parent_);
  return a;
}

QString PromptDialogs::openFile(const QString& caption, const QString& dir, const QString& filter) {
  if (suppressed_) return QString();
  return QFileDialog::getOpenFileName(parent_, caption, dir, filter);
}

QString PromptDialogs::saveFile(const QString& caption, const QString& dir, const QString& filter) {
  if (suppressed_) return QString();
  return QFileDialog::getSaveFileName(parent_, caption, dir, filter);
}

TextAnswer PromptDialogs::inputText(const QString& caption, const QString& label, const QString& defaultText) {
  TextAnswer a{false, defaultText};
  if (suppressed_) return a;
  bool ok = false;
  const QString t = QInputDialog::getText(parent_, titleOr(caption), label, QLineEdit::Normal, defaultText, &ok);
  if (ok) a = {true, t};
  return a;
}

void PromptDialogs::errorMessage(const QString& text, const QString& caption) {
  if (suppressed_) return;
  QMessageBox::critical(parent_, titleOr(caption), displayText(text));
}
