#pragma once
// A text log file of bounded size: lines are appended and flushed one by
// one; when the next line would take the file past its limit, the file is
// renamed to FILE.1 (FILE.1 to FILE.2, ...) and a new FILE is begun, so at
// most `keep` files (FILE and FILE.1 .. FILE.keep-1) lie on the disk.
#include <QFile>
#include <QString>

class RotatingLogFile {
 public:
  static constexpr qint64 kDefaultMaxBytes = 10LL * 1024 * 1024;
  static constexpr int kDefaultKeep = 5;

  // Opens FILE for appending. False with the reason in *error when it
  // cannot be opened. maxBytes below 1 means the default.
  bool open(const QString& path, qint64 maxBytes = kDefaultMaxBytes, int keep = kDefaultKeep,
            QString* error = nullptr);
  void close();
  bool isOpen() const { return file_.isOpen(); }
  // Appends the line and a line feed, UTF-8, flushed.
  void writeLine(const QString& line);

  qint64 maxBytes() const { return maxBytes_; }
  int keep() const { return keep_; }
  // Name of the n-th older file (0: FILE itself).
  QString fileName(int n) const;

 private:
  void rotate();

  QFile file_;
  QString path_;
  qint64 maxBytes_ = kDefaultMaxBytes;
  int keep_ = kDefaultKeep;
};

// "10M", "512K", "4096" (bytes); 0 when the text is not a size.
qint64 parseByteSize(const QString& text);
