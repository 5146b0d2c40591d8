/*
 * Keeps the running job as a non-empty name plus an optional cancel callback, and reports each
 * start and end through onChanged.
 */
#include "core/job_runner.h"

QString JobRunner::busyText() const { return QStringLiteral("Выполняется: ") + name_; }

bool JobRunner::begin(const QString& name, std::function<void()> cancel) {
  if (busy() || name.isEmpty()) return false;
  name_ = name;
  cancel_ = std::move(cancel);
  if (onChanged) onChanged();
  return true;
}

void JobRunner::end() {
  if (!busy()) return;
  name_.clear();
  cancel_ = nullptr;
  if (onChanged) onChanged();
}

void JobRunner::cancel() {
  if (!cancel_) return;
  // Copied first, because end() clears cancel_ and would destroy the callback while it runs.
  const std::function<void()> c = cancel_;  // the job's cancel ends it
  c();
}
