// Archive moments of units served at once: every save of one kind of unit
// gets a second of its own, later than any taken here or found on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "archive/archive_names.h"
#include "cli/cli_unit.h"
#include "core/app_paths.h"
#include "core/store.h"

namespace {

QString folderOf(const TStore& s, bool paramOnly, const QDateTime& t) {
  archive::NameFacts f;
  f.linked = true;
  f.BTX = s.BTX;
  f.BRX = s.BRX;
  f.VER_PO = s.VER_PO;
  f.S_NUM = s.PASSPORT.S_NUM;
  QDateTime moment;
  QString name = AppPaths::filesDir() + archive::GET_FOLDER_NAME(f, paramOnly, moment, t);
  while (name.endsWith(QLatin1Char('/'))) name.chop(1);
  return name;
}

}  // namespace

TEST(CliClaim, MomentsOfOneKindNeverRepeatAndSkipWhatIsOnDisk) {
  QTemporaryDir tmp;
  ASSERT_TRUE(AppPaths::setDataDir(tmp.path()));
  ASSERT_TRUE(QDir().mkpath(AppPaths::filesDir()));
  for (const bool paramOnly : {false, true}) {
    SCOPED_TRACE(paramOnly ? "parameter archives" : "read-all archives");
    TStore s;
    s.BTX = true;
    s.VER_PO = 70;
    s.PASSPORT.S_NUM = QStringLiteral("claim-%1").arg(int(paramOnly));
    const QDateTime first = cli::claimFolderMoment(s, paramOnly);
    // The next second has a folder on disk, the one after it a ZIP.
    ASSERT_TRUE(QDir().mkpath(folderOf(s, paramOnly, first.addSecs(1))));
    QFile zip(folderOf(s, paramOnly, first.addSecs(2)) + QStringLiteral(".zip"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.close();
    QDateTime last = cli::claimFolderMoment(s, paramOnly);
    EXPECT_EQ(last, first.addSecs(3));
    QSet<QString> folders{folderOf(s, paramOnly, first), folderOf(s, paramOnly, last)};
    for (int i = 0; i < 40; ++i) {
      const QDateTime t = cli::claimFolderMoment(s, paramOnly);
      EXPECT_GT(t, last);
      last = t;
      folders.insert(folderOf(s, paramOnly, t));
    }
    EXPECT_EQ(folders.size(), 42);
    // Another unit's name does not wait behind these.
    TStore other = s;
    other.PASSPORT.S_NUM += QStringLiteral("-other");
    EXPECT_LT(cli::claimFolderMoment(other, paramOnly), last);
  }
}
