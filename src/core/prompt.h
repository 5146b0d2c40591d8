#pragma once
// Everything modal the program asks or tells the user goes through this one
// interface. The windows inject the real dialogs (PromptDialogs in app/ui);
// tests inject a scripted implementation.
#include <QString>

// Answer of the password dialog. text is the password when accepted, and
// the initial user name otherwise (the dialog's run routine returns that);
// userName is whatever stood in the name field when the dialog closed, in
// both cases (the caller stores it as the passport user name).
struct PasswordAnswer {
  bool accepted = false;
  QString text;
  QString userName;
};

// Answer of a dialog that returns one text: the user's choice when
// accepted, the initial text otherwise.
struct TextAnswer {
  bool accepted = false;
  QString text;
};

class Prompt {
 public:
  virtual ~Prompt() = default;

  // Message box with one button. Texts may carry "\r" as line breaks.
  virtual void message(const QString& text, const QString& caption = QString()) = 0;
  // Question with OK and Cancel; true for OK.
  virtual bool question(const QString& text, const QString& caption = QString()) = 0;
  // Password dialog prefilled with userName.
  virtual PasswordAnswer password(const QString& userName) = 0;
  // About box showing text.
  virtual void about(const QString& text) = 0;
  // Offline dialog (choice of the unit version) with the given caption;
  // the answer is the chosen version, or the caption when not accepted.
  virtual TextAnswer offline(const QString& caption) = 0;
  // File dialogs; an empty string when cancelled.
  virtual QString openFile(const QString& caption, const QString& dir, const QString& filter) = 0;
  virtual QString saveFile(const QString& caption, const QString& dir, const QString& filter) = 0;
  // Input box with one line of text: the typed text when accepted, the
  // default text otherwise.
  virtual TextAnswer inputText(const QString& caption, const QString& label, const QString& defaultText) {
    (void)caption;
    (void)label;
    return {false, defaultText};
  }
  // Message box of an error (one OK button).
  virtual void errorMessage(const QString& text, const QString& caption = QString()) { message(text, caption); }
};
