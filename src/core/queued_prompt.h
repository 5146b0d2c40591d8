#pragma once
// Message boxes shown after the code that raised them has returned.
//
// A box opened inside a reply handler or a timer slot runs its own event
// loop there: the polling timer cannot fire again until the box is closed,
// so the clock, the lamps and every request to the unit stand still. The
// program hands this Prompt to every controller: messages and error boxes
// wait in a queue and are shown one after another from the event loop, so
// the link goes on polling while a box is open. Questions and the dialogs
// that return an answer go straight through (their callers wait for it).
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

#include "core/prompt.h"

class QueuedPrompt : public QObject, public Prompt {
 public:
  explicit QueuedPrompt(Prompt& shown, QObject* parent = nullptr);

  void message(const QString& text, const QString& caption = QString()) override;
  void errorMessage(const QString& text, const QString& caption = QString()) override;
  bool question(const QString& text, const QString& caption = QString()) override;
  PasswordAnswer password(const QString& userName) override;
  void about(const QString& text) override;
  TextAnswer offline(const QString& caption) override;
  QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
  QString saveFile(const QString& caption, const QString& dir, const QString& filter) override;
  TextAnswer inputText(const QString& caption, const QString& label, const QString& defaultText) override;

  // Runs `step` from the event loop in its turn with the boxes: a question
  // a timer slot wants asked waits for the slot to return and for the boxes
  // raised before it.
  void post(std::function<void()> step);

  // Boxes waiting or open.
  int pending() const { return int(queue_.size()) + (showing_ ? 1 : 0); }
  // Shows what still waits, now (the program's end: no event loop follows).
  void flush();

 private:
  struct Box {
    QString text, caption;
    bool error = false;
    std::function<void()> step;  // instead of a box
  };
  void enqueue(Box b);
  void showWaiting();

  Prompt& shown_;
  std::deque<Box> queue_;
  bool showing_ = false;
  bool scheduled_ = false;
};

namespace prompt {
// Dialogs that wait for an answer (question, password, input, file) open
// now through the program's prompt. While one is open, nothing the program
// does by itself goes faster than the idle polling.
int answersAwaited();
}  // namespace prompt

// Shows a message (error: an error box) once the caller has returned to the
// event loop, through whatever Prompt it is given: the end of a long piece
// of work is found in a reply handler or a timer slot, where a box must not
// open. Dropped when the context goes first.
void showLater(QObject* context, Prompt& prompt, const QString& text, bool error = true);
