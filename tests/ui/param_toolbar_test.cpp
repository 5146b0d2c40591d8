// The parameter window's tool bar keeps its order: each page shows its own
// read and write pair in the same place, before "Вывести", so that no
// button moves under the mouse when the page changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include "app_windows.h"
#include "params/ui/param_form.h"
#include "tests/app/scripted_prompt.h"

namespace {

// The first page in the table sets the reference positions, and the buttons of the other pages
// must match them to the pixel.
TEST(ParamToolBar, ReadAndWriteStayInPlaceOnEveryPage) {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir.path());
  Tparam_form& f = app.paramWindow->ensureForm();
  f.show();
  auto* bar = f.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  ASSERT_NE(bar, nullptr);
  // Left edge of an action's button within the bar, or -1 when the action, its button or its
  // visibility is missing. isVisible() holds only in a shown window, hence f.show() above.
  auto x = [&](const char* name) {
    QAction* a = app.mainForm->action(QLatin1String(name));
    QWidget* b = a ? bar->widgetForAction(a) : nullptr;
    return b && b->isVisible() ? b->x() : -1;
  };
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  struct Page {
    int index;
    const char* read;
    const char* write;
    // nullptr when no picture is taken of the page.
    const char* picture;
  };
  const Page pages[] = {{PAGE_TX_CONF, "aReadParam", "aWriteParam", "param_toolbar_tx"},
                        {PAGE_LN, "aReadParamLn", "aWriteParamLn", "param_toolbar_ln"},
                        {PAGE_TCP, "aReadParamTcp", "aWriteParamTcp", nullptr},
                        {PAGE_RX_COMM, "aReadParam", "aWriteParam", nullptr}};
  int read = -1, write = -1, stop = -1;
  for (const Page& p : pages) {
    SCOPED_TRACE(p.read);
    // Enabled here so that the test does not depend on the state the program left the tab in.
    f.pages()->setTabEnabled(p.index, true);
    f.pages()->setCurrentIndex(p.index);
    // Pending events and the bar's layout must be done before x() reads positions, or it could see
    // those of the previous page.
    QApplication::processEvents();
    bar->layout()->activate();
    // True on the first page only, as the assertion ends the test if read stays negative. The two
    // comparisons also fail if either later button is hidden, since x() then gives -1.
    if (read < 0) {
      read = x(p.read), write = x(p.write), stop = x("aVivod");
      ASSERT_GE(read, 0);
      EXPECT_LT(read, write);
      EXPECT_LT(write, stop);
    }
    EXPECT_EQ(x(p.read), read);
    EXPECT_EQ(x(p.write), write);
    EXPECT_EQ(x("aVivod"), stop);
    if (!shots.isEmpty() && p.picture) bar->grab().save(shots + QLatin1Char('/') + p.picture + ".png");
  }
}

}  // namespace
