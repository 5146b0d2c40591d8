// The parameter comparison in the whole program (its own builder, a data
// folder of the test's own): "Сравнить с…" of the file tree on an archive
// against another one, "Сравнить с аппаратом" while a unit is connected,
// "Сравнить с файлом…" of the parameter window; the result window's rows,
// highlight, page filter, every-row switch, saves and keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/ui/compare_binding.h"
#include "archive/ui/file_tree_binding.h"
#include "common/mnemonic.h"
#include "params/ui/param_compare_form.h"
#include "tests/app/scripted_prompt.h"
#include "tests/support/zip_files.h"
#include "tests/ui/app_windows.h"

namespace {

// A parameter archive of a transmitter 7.0, byte for byte: the context
// names "Тх 7.0" (code page 1251); Param_tx.br is the configuration (28
// bytes) and the commands (113 bytes), with the given bytes set.
bool writeTxArchive(const QString& zip, const std::vector<std::pair<int, uint8_t>>& txBytes) {
  const QString name = QFileInfo(zip).completeBaseName();
  QByteArray context(int(sizeof(TCONTEXT)), '\0');
  const QByteArray version("\xD2\xF5 7.0");
  context.replace(20, version.size(), version);
  QByteArray tx(28 + 113, '\0');
  for (const auto& [at, v] : txBytes) tx[at] = char(v);
  const std::vector<ziptest::Entry> entries = {
      {(name + "/Zarnik_context.br").toUtf8(), context},
      {(name + "/Param_tx.br").toUtf8(), tx},
      {(name + "/Param_ln.br").toUtf8(), QByteArray(13, '\0')},
      {(name + "/Param_tcp.br").toUtf8(), QByteArray(18, '\0')},
      {(name + "/Info_tx.br").toUtf8(), QByteArray(3825, '\0')},
  };
  QDir().mkpath(QFileInfo(zip).path());
  return ziptest::write(zip, entries);
}

QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList rowTexts(QTableWidget* t) {
  QStringList out;
  for (int r = 0; r < t->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c) cells << t->item(r, c)->text();
    out << cells.join(" | ");
  }
  return out;
}

struct Program {
  QTemporaryDir top;
  ScriptedPrompt prompt;
  std::unique_ptr<AppWindows> w;
  Program() { w = std::make_unique<AppWindows>(prompt, top.path() + QStringLiteral("/zarnik")); }
  QString files() const { return AppPaths::filesDir(); }
  void select(const QString& node) {
    w->fileTree->FILLWINDOWSLIST(false);
    const QModelIndex i = w->fileTree->model.findNode(node);
    ASSERT_TRUE(i.isValid()) << node.toStdString();
    w->mainForm->archiveTree()->setCurrentIndex(i);
  }
};

// Offsets in Param_tx.br: TELEMEH 8 of the configuration; PA_LONG[0] at 8 of the commands (28 + 8).
constexpr int kTelemeh = 8;
constexpr int kLongFirst = 28 + 8;

}  // namespace

TEST(CompareWindow, TreeArchiveAgainstAnotherShowsTheDifferencesHighlighted) {
  Program p;
  const QString a = p.files() + "Params_a.zip", b = p.files() + "Params_b.zip";
  ASSERT_TRUE(writeTxArchive(a, {}));
  ASSERT_TRUE(writeTxArchive(b, {{kTelemeh, 1}, {kLongFirst, 0x02}}));
  p.select("Params_a.zip");
  CompareBinding& cmp = *p.w->compare;
  cmp.updateActions();
  EXPECT_TRUE(cmp.actCompareWith->isEnabled());
  EXPECT_FALSE(cmp.actCompareUnit->isVisible());  // no unit connected
  EXPECT_TRUE(p.w->mainForm->archiveTreeMenu()->actions().contains(cmp.actCompareWith));
  EXPECT_EQ(mnemonic::plain(cmp.actCompareWith->text()), "Сравнить с…");
  EXPECT_TRUE(cmp.actCompareWith->text().contains('&'));

  p.prompt.openFiles.push_back(b);
  cmp.actCompareWith->trigger();
  Tcompare_form* f = cmp.lastWindow();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  const QStringList want = {
      "Систем. парам. Tx | Телемеханика | Выкл | Вкл",
      "Парам. команд Tx | Длительные команды, команда 2 | нет | да",
  };
  EXPECT_EQ(rowTexts(f->table()), want);
  EXPECT_EQ(f->table()->horizontalHeaderItem(2)->text(), "Params_a.zip");
  EXPECT_EQ(f->table()->item(0, 1)->background().color(), QColor(255, 208, 208));
  EXPECT_EQ(f->summary()->text(), "Различий: 2");
  // The README's picture of the window (scripts/readme-pictures names the folder).
  const QString pictures = qEnvironmentVariable("ZL_README_PICTURES");
  if (!pictures.isEmpty()) {
    f->setAllRows(true);
    f->table()->scrollToItem(f->table()->findItems("Телемеханика", Qt::MatchExactly).value(0));
    EXPECT_TRUE(f->grab().save(pictures + "/compare_window.png"));
    f->setAllRows(false);
  }

  // The page filter and the every-row switch.
  f->setPage(PAGE_TX_COMM);
  EXPECT_EQ(rowTexts(f->table()), QStringList{want[1]});
  f->setAllRows(true);
  EXPECT_EQ(f->table()->rowCount(), 5 + 96 + 96);
  EXPECT_EQ(f->table()->item(0, 1)->background().style(), Qt::NoBrush);  // an equal row
  f->setPage(-1);
  f->setAllRows(false);
  EXPECT_EQ(f->table()->rowCount(), 2);

  // Saved as text and as HTML (the suffix is added when none is given).
  p.prompt.saveFiles = {p.top.filePath("cmp"), p.top.filePath("cmp.html")};
  EXPECT_TRUE(f->saveText());
  EXPECT_TRUE(f->saveHtml());
  const QString text = readText(p.top.filePath("cmp.txt"));
  EXPECT_TRUE(text.contains("Различий: 2")) << text.toStdString();
  EXPECT_TRUE(text.contains("* Телемеханика: Выкл | Вкл")) << text.toStdString();
  const QString html = readText(p.top.filePath("cmp.html"));
  EXPECT_TRUE(html.contains("<tr class=\"diff\" bgcolor=\"#ffd0d0\"><td>Телемеханика</td><td>Выкл</td><td>Вкл</td></tr>"))
      << html.toStdString();

  // Keys: the buttons and the switch carry mnemonics; Escape closes.
  for (const char* name : {"btnSaveText", "btnSaveHtml", "btnClose"})
    EXPECT_TRUE(f->findChild<QPushButton*>(name)->text().contains('&')) << name;
  EXPECT_TRUE(f->allRows()->text().contains('&'));
  QTest::keyClick(f, Qt::Key_Escape);
  EXPECT_FALSE(f->isVisible());
}

// The unit's records (as read in this session) against an archive of it
// after one field was changed: that field only. The menu entry shows while
// a unit is connected. The parameter window's "Сравнить с файлом…" does the
// same from its "Файл" menu.
TEST(CompareWindow, UnitAgainstArchiveAndTheParameterWindowsEntry) {
  Program p;
  const QString a = p.files() + "Params_a.zip";
  ASSERT_TRUE(writeTxArchive(a, {}));
  TStore& s = p.w->store;
  s.LINKED = true;
  s.BTX = true;
  s.VER_PO = 70;
  const QByteArray version("\xD2\xF5 7.0");
  std::memcpy(s.CONTEXT.VERSION, version.constData(), size_t(version.size()));
  s.params.SOURCE = TParamSource::Unit;
  s.params.PARAMCONFTX.TDLITCF = 25;
  p.select("Params_a.zip");
  CompareBinding& cmp = *p.w->compare;
  cmp.updateActions();
  EXPECT_TRUE(cmp.actCompareUnit->isVisible());
  ASSERT_TRUE(cmp.actCompareUnit->isEnabled());
  cmp.actCompareUnit->trigger();
  ASSERT_NE(cmp.lastWindow(), nullptr);
  EXPECT_EQ(rowTexts(cmp.lastWindow()->table()),
            QStringList{"Систем. парам. Tx | Длительность основной КЧ (0-50), мс | 25 мс | 0 мс"});
  EXPECT_EQ(cmp.lastWindow()->table()->horizontalHeaderItem(2)->text(), "Аппарат");
  cmp.lastWindow()->close();

  // The parameter window's entry sits in its "Файл" menu.
  Tparam_form& form = p.w->paramWindow->ensureForm();
  QMenu* file = form.menuBar()->actions().first()->menu();
  ASSERT_NE(file, nullptr);
  QAction* entry = nullptr;
  for (QAction* act : file->actions())
    if (act->objectName() == "aCompareFile") entry = act;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(mnemonic::plain(entry->text()), "Сравнить с файлом…");
  p.prompt.openFiles.push_back(a);
  entry->trigger();
  ASSERT_NE(cmp.lastWindow(), nullptr);
  EXPECT_EQ(cmp.lastWindow()->table()->rowCount(), 1);

  // A file that is not a parameter set is told, and no window opens.
  cmp.lastWindow()->close();
  p.prompt.openFiles.push_back(p.top.filePath("none.zip"));
  const QStringList before = p.prompt.errors;
  entry->trigger();
  EXPECT_EQ(p.prompt.errors.size(), before.size() + 1);
  EXPECT_TRUE(p.prompt.errors.last().contains("none.zip"));
}
