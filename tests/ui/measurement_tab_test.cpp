// The measurement tab at the window's first size lists fifteen rows and more
// beside the plot, and the divider between list and plot is where the
// engineer left it at the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include "app_windows.h"
#include "common/ini_file.h"
#include "journal/ui/event_forms.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Builds the program over dir, shows the measurement tab at 1059x570, drags
// the divider by moveBy pixels when not 0 and returns the list's width; the
// program goes at the end, as at its close.
int listWidthAtStart(const QString& dir, int moveBy) {
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir);
  Tevent_form_v7& w = app.journalWindows->v7();
  w.resize(1059, 570);
  w.show();
  w.PageControl1->setCurrentIndex(1);
  auto* list = w.findChild<QTableView*>(QStringLiteral("ListPix"));
  auto* splitter = w.findChild<QSplitter*>(QStringLiteral("PixSplitter"));
  EXPECT_TRUE(list && splitter);
  if (!list || !splitter) return -1;
  zltest::settle(50);
  EXPECT_GE(list->viewport()->height() / list->verticalHeader()->defaultSectionSize(), 15);
  const int before = splitter->sizes().value(0);
  if (moveBy != 0) {
    QWidget* handle = splitter->handle(1);
    const QPointF at(handle->width() / 2.0, handle->height() / 2.0);
    const QPointF to = at + QPointF(moveBy, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QApplication::sendEvent(handle, &move);
    QApplication::sendEvent(handle, &release);
    EXPECT_NEAR(splitter->sizes().value(0), before + moveBy, 2);
  }
  return splitter->sizes().value(0);  // the window goes now, its write still due
}

TEST(MeasurementTab, FifteenRowsAndTheDividerIsRemembered) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("windows.ini"));
  const int first = listWidthAtStart(dir.path(), 0);
  ASSERT_GT(first, 0);
  EXPECT_FALSE(QFileInfo::exists(ini)) << "nothing moved, nothing written";
  const int moved = listWidthAtStart(dir.path(), -150);
  EXPECT_NEAR(moved, first - 150, 2);
  ASSERT_TRUE(QFileInfo::exists(ini));
  EXPECT_NEAR(listWidthAtStart(dir.path(), 0), moved, 2) << "taken up at the next start";

  // A broken value is not taken up.
  IniFile broken(ini);
  broken.writeString(QStringLiteral("measurements"), QStringLiteral("pix_splitter"), QStringLiteral("0,abc"));
  ASSERT_TRUE(broken.save(ini));
  EXPECT_NEAR(listWidthAtStart(dir.path(), 0), first, 2);
}

}  // namespace
