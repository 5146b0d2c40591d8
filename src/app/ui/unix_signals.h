#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal on the GUI thread. The signal
// handler only writes one byte into a pipe (async-signal-safe); a socket
// notifier on the other end emits received() in the event loop.
#include <QObject>

class QSocketNotifier;

class UnixSignalWatcher : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers for SIGINT, SIGTERM and SIGHUP. One watcher per program.
  explicit UnixSignalWatcher(QObject* parent = nullptr);
  ~UnixSignalWatcher() override;

  bool ok() const { return notifier_ != nullptr; }

 signals:
  void received(int signo);

 private:
  void onReadable();
  QSocketNotifier* notifier_ = nullptr;
};
