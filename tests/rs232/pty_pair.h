#pragma once
// A pseudo-terminal pair for the serial port tests: the port opens the slave
// by name, the test plays the far end on the master.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      name_ = QString::fromLocal8Bit(name);
      ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
  }
  ~PtyPair() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  // Device path of the slave, e.g. /dev/pts/3.
  const QString& name() const { return name_; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  // Reads what is waiting on the master (non-blocking).
  QByteArray readMaster() {
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while (master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
  }
  bool writeMaster(const QByteArray& data) {
    return master_ >= 0 && ::write(master_, data.constData(), size_t(data.size())) == data.size();
  }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  QString name_;
};
