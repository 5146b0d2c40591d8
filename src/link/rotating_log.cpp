/*
 * Appends text lines to a size-limited log and turns size text such as "512K" into bytes. Before
 * each write writeLine compares the size with the limit and, when the line would not fit, has
 * rotate shift the older names and begin anew. open must have succeeded first, since lines written
 * to a closed log are silently dropped.
 */
#include "link/rotating_log.h"

#include <algorithm>

bool RotatingLogFile::open(const QString& path, qint64 maxBytes, int keep, QString* error) {
  close();
  path_ = path;
  maxBytes_ = maxBytes > 0 ? maxBytes : kDefaultMaxBytes;
  keep_ = std::max(1, keep);
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
    if (error) *error = QStringLiteral("cannot open exchange log %1: %2").arg(path, file_.errorString());
    return false;
  }
  return true;
}

void RotatingLogFile::close() {
  if (file_.isOpen()) file_.close();
}

QString RotatingLogFile::fileName(int n) const { return n == 0 ? path_ : path_ + QLatin1Char('.') + QString::number(n); }

void RotatingLogFile::rotate() {
  file_.close();
  QFile::remove(fileName(keep_ - 1));
  // Runs from the oldest name down so that each target is already free: with keep 3, FILE.2 is
  // removed, FILE.1 becomes FILE.2, then FILE becomes FILE.1.
  for (int i = keep_ - 2; i >= 0; --i)
    if (QFile::exists(fileName(i))) QFile::rename(fileName(i), fileName(i + 1));
  if (keep_ == 1) QFile::remove(path_);
  file_.setFileName(path_);
  file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void RotatingLogFile::writeLine(const QString& line) {
  if (!file_.isOpen()) return;
  QByteArray b = line.toUtf8();
  b.append('\n');
  // An empty file takes even an oversized line whole. With a limit of 100 and 90 bytes present, a
  // line of 10 bytes plus its feed makes 101 and rotates.
  if (file_.size() > 0 && file_.size() + b.size() > maxBytes_) {
    rotate();
    if (!file_.isOpen()) return;
  }
  file_.write(b);
  file_.flush();
}

qint64 parseByteSize(const QString& text) {
  QString t = text.trimmed().toUpper();
  qint64 unit = 1;
  if (t.endsWith(QLatin1Char('B'))) t.chop(1);
  if (t.endsWith(QLatin1Char('K'))) unit = 1024;
  else if (t.endsWith(QLatin1Char('M'))) unit = 1024 * 1024;
  else if (t.endsWith(QLatin1Char('G'))) unit = 1024LL * 1024 * 1024;
  if (unit != 1) t.chop(1);
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  // Dividing the cap of 2^50 bytes by the unit keeps the product from overflowing.
  if (!ok || v <= 0 || v > (qint64(1) << 50) / unit) return 0;
  return v * unit;
}
