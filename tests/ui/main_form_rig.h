/*
 * Sets up one window per test and records what it asks of the outside: prompts, action names, list
 * refills and quits. make() builds the window and installs the hooks, create() also runs
 * FormCreate. A test with its own config.ini or hooks must put them in place before FormCreate, so
 * it calls writeIni() first, or make() and then FormCreate itself.
 */
#pragma once
// The main window on its own, offscreen, with a config.ini in a temporary
// folder and its hooks recorded.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "common/mnemonic.h"
#include "core/store.h"
#include "app/ui/main_form.h"
#include "common/ini_file.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace mainformtest {

class MainFormTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  // Declared after dir, store and prompt, so it goes before them: its destruction still writes
  // config.ini and may show a message.
  std::unique_ptr<Tmain_form> w;
  QStringList executed;
  QList<bool> fills;
  int quits = 0;

  QString iniPath() const { return dir.filePath("config.ini"); }

  void writeIni(const QByteArray& text) {
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  void make(const QStringList& ports = {}) {
    w = std::make_unique<Tmain_form>(store, prompt);
    w->setConfigPath(iniPath());
    // The list is copied into the hook, which outlives this call.
    w->hooks.listPorts = [ports] { return ports; };
    w->hooks.quitApplication = [this] { ++quits; };
    w->hooks.fillWindowsList = [this](bool f) { fills << f; };
    QObject::connect(&w->actionList(), &ActionList::executed, [this](const QString& n) { executed << n; });
  }

  void create(const QStringList& ports = {}) {
    make(ports);
    w->FormCreate();
  }

  QAction* a(const char* name) { return w->action(QLatin1String(name)); }
};

}  // namespace mainformtest
