/*
 * Holds messages, error boxes and posted steps back until the event loop runs, and passes dialogs
 * that return an answer straight to the wrapped Prompt. Deferred entries go through enqueue(),
 * which arms a zero timer, to showWaiting(), which drains the queue in order. A file-wide counter
 * tracks the open answer dialogs.
 */
#include "core/queued_prompt.h"

#include <QTimer>

namespace {
// A count, not a flag, because dialogs can nest: a second one makes it 2, and closing it leaves 1.
int gAwaited = 0;

// Counts one dialog waiting for its answer while it lives.
struct Awaiting {
  Awaiting() { ++gAwaited; }
  ~Awaiting() { --gAwaited; }
  // A copy would decrement a second time for a single increment.
  Awaiting(const Awaiting&) = delete;
  Awaiting& operator=(const Awaiting&) = delete;
};
}  // namespace

int prompt::answersAwaited() { return gAwaited; }

QueuedPrompt::QueuedPrompt(Prompt& shown, QObject* parent) : QObject(parent), shown_(shown) {}

void QueuedPrompt::message(const QString& text, const QString& caption) { enqueue({text, caption, false, {}}); }

void QueuedPrompt::errorMessage(const QString& text, const QString& caption) { enqueue({text, caption, true, {}}); }

void QueuedPrompt::post(std::function<void()> step) {
  // showWaiting() takes a Box without a step for a message, so an empty function would appear as a
  // blank box.
  if (!step) return;
  Box b;
  b.step = std::move(step);
  enqueue(std::move(b));
}

void QueuedPrompt::enqueue(Box b) {
  queue_.push_back(std::move(b));
  if (scheduled_ || showing_) return;  // the running loop below takes it
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the drain, so that a box raised after it can arm a new timer.
    scheduled_ = false;
    showWaiting();
  });
}

void QueuedPrompt::showWaiting() {
  // One box at a time, in the order raised; boxes raised while one is open
  // follow it.
  if (showing_) return;
  showing_ = true;
  while (!queue_.empty()) {
    const Box b = queue_.front();
    // Popped before it is shown, so pending() counts the open box once, through showing_.
    queue_.pop_front();
    if (b.step) b.step();
    else if (b.error) shown_.errorMessage(b.text, b.caption);
    else shown_.message(b.text, b.caption);
  }
  showing_ = false;
}

// Does nothing while a box is open: the loop that opened it shows the rest.
void QueuedPrompt::flush() { showWaiting(); }

bool QueuedPrompt::question(const QString& text, const QString& caption) {
  const Awaiting awaiting;
  return shown_.question(text, caption);
}

PasswordAnswer QueuedPrompt::password(const QString& userName) {
  const Awaiting awaiting;
  return shown_.password(userName);
}

void QueuedPrompt::about(const QString& text) { shown_.about(text); }

TextAnswer QueuedPrompt::offline(const QString& caption) {
  const Awaiting awaiting;
  return shown_.offline(caption);
}

QString QueuedPrompt::openFile(const QString& caption, const QString& dir, const QString& filter) {
  const Awaiting awaiting;
  return shown_.openFile(caption, dir, filter);
}

QString QueuedPrompt::saveFile(const QString& caption, const QString& dir, const QString& filter) {
  const Awaiting awaiting;
  return shown_.saveFile(caption, dir, filter);
}

TextAnswer QueuedPrompt::inputText(const QString& caption, const QString& label, const QString& defaultText) {
  const Awaiting awaiting;
  return shown_.inputText(caption, label, defaultText);
}

void showLater(QObject* context, Prompt& prompt, const QString& text, bool error) {
  Prompt* p = &prompt;
  QTimer::singleShot(0, context, [p, text, error] {
    if (error) p->errorMessage(text);
    else p->message(text);
  });
}
