#pragma once
// A Prompt that answers from a script and records what it was asked.
#include <QStringList>
#include <deque>
#include <functional>

#include "core/prompt.h"

class ScriptedPrompt : public Prompt {
 public:
  std::deque<PasswordAnswer> passwords;  // answers of password(); cancelled when empty
  std::deque<TextAnswer> offlines;       // answers of offline(); cancelled when empty
  std::deque<bool> questions;            // answers of question(); false when empty
  QStringList messages, asked, abouts, passwordNames, offlineCaptions;
  // When set, answers question() instead of the queue (while the question
  // is open, the test may change the world around it).
  std::function<bool(const QString&)> onQuestion;

  void message(const QString& text, const QString& = QString()) override { messages << text; }
  bool question(const QString& text, const QString& = QString()) override {
    asked << text;
    if (onQuestion) return onQuestion(text);
    if (questions.empty()) return false;
    const bool a = questions.front();
    questions.pop_front();
    return a;
  }
  PasswordAnswer password(const QString& userName) override {
    passwordNames << userName;
    if (passwords.empty()) return {false, userName, userName};
    PasswordAnswer a = passwords.front();
    passwords.pop_front();
    if (!a.accepted) a.text = userName;  // the dialog returns the initial value when cancelled
    return a;
  }
  void about(const QString& text) override { abouts << text; }
  TextAnswer offline(const QString& caption) override {
    offlineCaptions << caption;
    if (offlines.empty()) return {false, caption};
    TextAnswer a = offlines.front();
    offlines.pop_front();
    if (!a.accepted) a.text = caption;
    return a;
  }
  std::deque<QString> openFiles;     // answers of openFile(); cancelled when empty
  std::deque<TextAnswer> inputs;     // answers of inputText(); cancelled when empty
  // When set, answers inputText() instead of the queue (given the label).
  std::function<TextAnswer(const QString&)> onInput;
  QStringList errors, openCaptions, inputCaptions, inputDefaults;
  QString openFile(const QString& caption, const QString&, const QString&) override {
    openCaptions << caption;
    if (openFiles.empty()) return QString();
    const QString f = openFiles.front();
    openFiles.pop_front();
    return f;
  }
  std::deque<QString> saveFiles;     // answers of saveFile(); cancelled when empty
  QStringList saveCaptions, saveProposals;
  QString saveFile(const QString& caption, const QString& dir, const QString&) override {
    saveCaptions << caption;
    saveProposals << dir;
    if (saveFiles.empty()) return QString();
    const QString f = saveFiles.front();
    saveFiles.pop_front();
    return f;
  }
  TextAnswer inputText(const QString& caption, const QString& label, const QString& defaultText) override {
    inputCaptions << caption + QStringLiteral("|") + label;
    inputDefaults << defaultText;
    if (onInput) return onInput(label);
    if (inputs.empty()) return {false, defaultText};
    TextAnswer a = inputs.front();
    inputs.pop_front();
    if (!a.accepted) a.text = defaultText;
    return a;
  }
  void errorMessage(const QString& text, const QString& = QString()) override { errors << text; }
};
