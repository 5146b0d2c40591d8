// The exchange-log file of bounded size: rotation at the limit, five files
// kept, nothing lost between the files that remain.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/rotating_log.h"

namespace {

// Writes lines through RotatingLogFile and reads the files back raw, so that order and loss show
// in the bytes on disk. Higher numbers mean older files, and going from .4 down to the live file
// must give one unbroken run of lines. This helper makes the list for one file: the empty piece
// after the last newline is removed, and a file that cannot be opened gives no lines. The last
// test covers parseByteSize, which turns text such as 512K into bytes.
QList<QByteArray> linesOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> l = f.readAll().split('\n');
  if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  return l;
}

TEST(RotatingLog, RotatesAtTheLimitAndKeepsFiveFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("exchange.log");
  RotatingLogFile log;
  ASSERT_TRUE(log.open(path, 1000));
  // Each line takes 19 bytes: six Cyrillic letters of two bytes, a space, five digits and a
  // newline. At most 52 fit into 1000 bytes (988), so 2000 lines need far more than five files and
  // the oldest are dropped.
  for (int i = 0; i < 2000; ++i) log.writeLine(QStringLiteral("строка %1").arg(i, 5, 10, QLatin1Char('0')));
  log.close();

  QStringList files = QDir(dir.path()).entryList(QDir::Files);
  files.sort();
  EXPECT_EQ(files, QStringList({"exchange.log", "exchange.log.1", "exchange.log.2", "exchange.log.3", "exchange.log.4"}));
  // Each file within the limit; the newest lines in FILE, older ones in FILE.1 .. FILE.4, in order.
  QList<QByteArray> all;
  for (int n = 4; n >= 0; --n) {
    const QString f = log.fileName(n);
    EXPECT_LE(QFile(f).size(), 1000) << f.toStdString();
    if (n > 0) {
      EXPECT_GT(QFile(f).size(), 900) << "rotated only when full: " << f.toStdString();
    }
    all += linesOf(f);
  }
  ASSERT_FALSE(all.isEmpty());
  EXPECT_EQ(all.last(), QStringLiteral("строка 01999").toUtf8());
  // The oldest number left is read from the file instead of being fixed here; each later line must
  // then be one higher.
  const int first = all.first().mid(all.first().indexOf(' ') + 1).toInt();
  for (int i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i], QStringLiteral("строка %1").arg(first + i, 5, 10, QLatin1Char('0')).toUtf8()) << i;
}

TEST(RotatingLog, ReopenAppendsAndLongLinesStillGoOut) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.log");
  {
    // The block ends without close(), so the destructor has to finish the file before it is opened
    // again.
    RotatingLogFile log;
    ASSERT_TRUE(log.open(path, 100));
    log.writeLine("a");
  }
  RotatingLogFile log;
  ASSERT_TRUE(log.open(path, 100));
  log.writeLine("b");
  // The file is read while log still has it open, so writeLine must already have handed its bytes
  // on.
  EXPECT_EQ(linesOf(path), QList<QByteArray>({"a", "b"}));
  const QByteArray longLine(300, 'z');
  log.writeLine(QString::fromLatin1(longLine));  // longer than the limit: alone in its file
  EXPECT_EQ(linesOf(path), QList<QByteArray>{longLine});
  EXPECT_EQ(linesOf(path + ".1"), QList<QByteArray>({"a", "b"}));
  QString err;
  RotatingLogFile bad;
  EXPECT_FALSE(bad.open(dir.filePath("no/such/dir/x.log"), 100, 5, &err));
  EXPECT_TRUE(err.startsWith("cannot open exchange log"));
}

TEST(RotatingLog, ByteSizes) {
  struct Case { const char* text; qint64 bytes; };
  // K and M are powers of 1024, in either case, and MB means the same as M. Zero, a negative
  // number, plain words and empty text all give 0.
  const Case cases[] = {{"4096", 4096}, {"512K", 512 * 1024}, {"10M", 10 * 1024 * 1024}, {"10m", 10 * 1024 * 1024},
                        {"1MB", 1024 * 1024},  {"0", 0},          {"-5", 0},  {"abc", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(parseByteSize(QLatin1String(c.text)), c.bytes) << c.text;
}

}  // namespace
