#pragma once
// The real Prompt: the program's dialogs and the toolkit's message boxes
// and file dialogs, parented to one window.
#include <QPointer>
#include <QWidget>

#include "core/prompt.h"

class PromptDialogs : public Prompt {
 public:
  explicit PromptDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  // While the program is ending: every dialog returns at once, cancelled.
  void setSuppressed(bool on) { suppressed_ = on; }

  void message(const QString& text, const QString& caption = QString()) override;
  bool question(const QString& text, const QString& caption = QString()) override;
  PasswordAnswer password(const QString& userName) override;
  void about(const QString& text) override;
  TextAnswer offline(const QString& caption) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
  QString saveFile(const QString& caption, const QString& dir, const QString& filter) override;
  TextAnswer inputText(const QString& caption, const QString& label, const QString& defaultText) override;
  void errorMessage(const QString& text, const QString& caption = QString()) override;

  // "\r" line breaks as the toolkit shows them; trailing breaks dropped.
  static QString displayText(const QString& text);

 private:
  QPointer<QWidget> parent_;
  bool suppressed_ = false;
};
