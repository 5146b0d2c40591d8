// The file dialog speaks Russian under any locale: run as a child program
// with LC_ALL=C and LANG=C, as a user's session may start it, a folder's
// type reads "Папка" and the dates are Russian ("18.12.2026 05:30"), not
// "Folder" and "18 Dec 2026".
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include "app/qt_translations.h"
#include "app/ui/prompt_dialogs.h"
#include "support/test_support.h"

namespace {

constexpr char kChildVariable[] = "ZL_FILE_DIALOG_CHILD";

// In the child: the program's start-up (Qt's catalogue, no default locale
// set), the dialog opened over a folder with one subfolder, its row read.
TEST(FileDialogLocale, ChildReadsTheFolderRow) {
  if (qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "run by FileDialogLocale.RussianUnderTheCLocale";
  ASSERT_EQ(QLocale::system().name(), QStringLiteral("C"));
  QString err;
  QPointer<QTranslator> tr = installQtTranslations(*qApp, &err);
  ASSERT_NE(tr, nullptr) << err.toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("архив")));
  QString type, date;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    seen = view && zltest::waitFor([&] {
             const QAbstractItemModel* m = view->model();
             for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
               const QModelIndex i = m->index(r, 0, view->rootIndex());
               if (i.data().toString() != QStringLiteral("архив")) continue;
               type = m->index(r, 2, view->rootIndex()).data().toString();
               date = m->index(r, 3, view->rootIndex()).data().toString();
               return !type.isEmpty() && !date.isEmpty();
             }
             return false;
           });
    d->reject();
  });
  PromptDialogs prompt;
  prompt.openFile(QStringLiteral("Загрузка zip файла"), dir.path(), QStringLiteral("ZIP файлы (*.zip)"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(type, QStringLiteral("Папка"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch())
      << date.toStdString();
  delete tr.data();
}

TEST(FileDialogLocale, RussianUnderTheCLocale) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
  env.remove(QStringLiteral("LANGUAGE"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=FileDialogLocale.ChildReadsTheFolderRow")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("SKIPPED ]"))) << out.toStdString();
}

}  // namespace
