#pragma once
// The one owner of "busy": at most one long job runs at a time (the read-all,
// a journal or measurement read and save, a parameter read or write with its
// read-back, test, calibration, load-all, out of service). Every command that
// would start another job asks here first; the windows disable those
// commands and name the running job, and "Прервать" reaches the running
// job's own cancel.
#include <QString>
#include <functional>

class JobRunner {
 public:
  bool busy() const { return !name_.isEmpty(); }
  // The running job's name as the engineer knows it ("Сохранить всё"); empty when none.
  const QString& name() const { return name_; }
  // What a refused command is told: "Выполняется: <job>".
  QString busyText() const;
  bool cancellable() const { return bool(cancel_); }

  // Starts a job; false (and nothing changes) while another one runs.
  bool begin(const QString& name, std::function<void()> cancel = {});
  // The job ended, whatever way (done, failed, cancelled).
  void end();
  // The engineer cancels the running job ("Прервать", Escape).
  void cancel();

  // Told whenever a job begins or ends.
  std::function<void()> onChanged;

 private:
  QString name_;
  std::function<void()> cancel_;
};

// A controller's own job: taken when its work starts with no job running (a
// sequence around it owns the job otherwise), given back when the work ends
// however it ends.
class OwnJob {
 public:
  explicit OwnJob(JobRunner& jobs) : jobs_(jobs) {}
  void take(const QString& name, std::function<void()> cancel) {
    if (!held_ && !jobs_.busy()) held_ = jobs_.begin(name, std::move(cancel));
  }
  void release() {
    if (!held_) return;
    held_ = false;
    jobs_.end();
  }
  bool held() const { return held_; }

 private:
  JobRunner& jobs_;
  bool held_ = false;
};
