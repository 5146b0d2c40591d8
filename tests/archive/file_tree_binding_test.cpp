// The file tree at work in the real main window (offscreen) over a real
// archive root: copying an entry, the XML mode, deleting with the pop-up and
// the Delete key, loading from the tree, dragging entries and outside files
// onto it, and the node images.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include "common/mnemonic.h"
#include "core/store.h"
#include "app/ui/action_list.h"
#include "app/ui/main_form.h"
#include "archive/ui/file_tree_binding.h"
#include "archive/ui/file_tree_icons.h"
#include "tests/app/scripted_prompt.h"

namespace {

// QFile makes no folders, so the parent folder has to exist before this is called. An existing
// file is emptied first. A failed ASSERT here leaves this helper and not the test that called it.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Fixture with the real form and tree over a temporary root. Dialog answers are queued in prompt
// before an action runs, and the load commands are replaced by recorders that append to loads, so
// a test checks which command ran and with which archive.
class TreeBinding : public ::testing::Test {
 protected:
  // The order counts: the root folder exists before the binding may list it, and the form exists
  // before the tree that is built on it. The handlers look up tree when they run, so it is set
  // before form->show() or a test can trigger a command.
  TreeBinding() {
    QDir().mkpath(root());
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dir.filePath("config.ini"));
    tree = std::make_unique<FileTreeBinding>(*form, form->store(), prompt, [this] { return root(); });
    // The load commands record what the tree hands them.
    for (const char* a : {"aFileLoadAll", "aFileLoadParam", "aFileLoadXml", "aViewParam", "aViewEvent"})
      form->actionList().setHandler(QLatin1String(a), [this, a] {
        // The archive is noted while the command runs, because the tree names it just for that
        // time. "aFileLoadAll:B.zip" is a load from the tree; nothing after the colon, as in
        // "aViewEvent:", means the tree named no archive.
        loads << QLatin1String(a) + QLatin1Char(':') + tree->treeArchive();
      });
    // Both the argument and the tree's current archive are noted, which is why a dropped task file
    // shows up twice: "xml:1234_task.xml:1234_task.xml".
    tree->loadXml = [this](const QString& entry) { loads << QStringLiteral("xml:") + entry + ":" + tree->treeArchive(); };
    form->show();
  }
  ~TreeBinding() override {
    // The tree goes before the form it refers to. Doing both here, and not leaving it to the
    // members' own destruction, also keeps loads alive meanwhile: it is declared last and would
    // otherwise be destroyed first, while the handlers can still write to it.
    tree.reset();
    form.reset();
  }
  // Ends with a slash, so tests append an entry's name directly.
  QString root() const { return dir.path() + QStringLiteral("/Files/"); }
  QTreeView* view() const { return form->TreeView1; }
  // Takes the direct children of "Files" and sorts them, so that expected lists do not depend on
  // the order in which the tree shows them.
  QStringList entries() const {
    QStringList out;
    const QModelIndex files = tree->model.findNode(QStringLiteral("Files"));
    for (int i = 0; i < tree->model.rowCount(files); ++i) out << tree->model.index(i, 0, files).data().toString();
    out.sort();
    return out;
  }
  // Making a node current also sets off the tree's own reaction: choosing "Параметры" records an
  // "aViewParam:" that tests remove from loads before they compare.
  void select(const QString& text) {
    const QModelIndex i = tree->model.findNode(text);
    ASSERT_TRUE(i.isValid()) << text.toStdString();
    view()->setCurrentIndex(i);
  }
  // A drop as the view delivers it: onto a node (row -1), or between the
  // entries of a node (row >= 0).
  bool drop(QMimeData* data, const QString& onto, int row = -1) {
    // The target is looked up anew for each drop, since a refill of the tree can make older
    // indexes invalid.
    const QModelIndex target = tree->model.findNode(onto);
    // As in a view, the model is asked first, and && keeps dropMimeData from running after a
    // refusal. The result is true when both calls agree.
    const bool ok = tree->model.canDropMimeData(data, Qt::CopyAction, row, 0, target) &&
                    tree->model.dropMimeData(data, Qt::CopyAction, row, 0, target);
    // The helper owns the data it is given, so callers pass a fresh object each time. It is
    // deleted before the events run, so the postponed work has to live on what the model took out
    // during the drop.
    delete data;
    QCoreApplication::processEvents();  // the tree acts after the drop has ended
    return ok;
  }
  // The caller owns the result: drop() deletes it, and the view test holds it in a unique_ptr.
  static QMimeData* urls(const QStringList& paths) {
    auto* m = new QMimeData;
    QList<QUrl> u;
    for (const QString& p : paths) u << QUrl::fromLocalFile(p);
    m->setUrls(u);
    return m;
  }
  // Builds by hand what dragging a tree entry delivers, the node's text in UTF-8 under the model's
  // own type. The drag test checks that mimeData() gives the same form.
  static QMimeData* entry(const QString& text) {
    auto* m = new QMimeData;
    m->setData(FileTreeModel::kEntryMime, text.toUtf8());
    return m;
  }

  // Members are destroyed in reverse order, so the folder, the store and the prompt outlive the
  // form and the tree that work with them.
  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<FileTreeBinding> tree;
  QStringList loads;
};

TEST_F(TreeBinding, CopyKeepsTheBytesAndTheTimeAndNeverEatsTheSource) {
  write(root() + "A.zip", "archive bytes");
  // Ten days back, so a copy that merely got the current time cannot pass the check at the end.
  const QDateTime old = QDateTime::currentDateTime().addDays(-10);
  {
    // ReadWrite keeps the contents, where WriteOnly would empty the file. The time is set on an
    // open file, and the block closes it before the tree copies it.
    QFile f(root() + "A.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  // The file was written after the tree was built, so the list is filled again before select() can
  // find the entry.
  tree->FILLWINDOWSLIST(false);
  select("A.zip");
  QTemporaryDir out;
  struct Case {
    QString answer;  // the save dialog's answer (empty: cancelled)
    QString message;  // what the engineer is told (empty: nothing)
  };
  const Case cases[] = {
      {out.filePath("copy.bak"), QStringLiteral("Файл A.zip\rскопирован в\r") + out.filePath("copy.bak")},
      {QString(), QString()},
      {out.filePath("no/such/folder/copy.bak"), QStringLiteral("Копирование не удалось")},
      {root() + "A.zip", QStringLiteral("Копирование не удалось")},  // onto itself
  };
  for (const Case& c : cases) {
    prompt.messages.clear();
    // A cancelled dialog is played by queueing no answer, so no leftover answer reaches the next
    // case.
    if (!c.answer.isEmpty()) prompt.saveFiles.push_back(c.answer);
    tree->actCopy->trigger();
    EXPECT_EQ(prompt.saveCaptions.last(), QStringLiteral("Сохранение ZIP файла"));
    EXPECT_EQ(prompt.saveProposals.last(), root() + "A (копия).zip");
    // value(0) gives an empty string when no message came, which is what the cancelled case
    // expects, without reading past the end of the list.
    EXPECT_EQ(prompt.messages.value(0), c.message) << c.answer.toStdString();
    // Checked after each case, because opening the target for writing would empty the source when
    // both are the same file.
    EXPECT_EQ(read(root() + "A.zip"), QByteArray("archive bytes")) << "the source stays whole";
  }
  EXPECT_EQ(read(out.filePath("copy.bak")), QByteArray("archive bytes"));
  // Compared in whole seconds, so a fraction of a second lost on the way to the disk does not
  // matter.
  EXPECT_EQ(QFileInfo(out.filePath("copy.bak")).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
  // Nothing to copy: a folder, a window node.
  QDir().mkpath(root() + "F");
  tree->FILLWINDOWSLIST(false);
  // The count of save dialogs so far. For nodes that cannot be copied it has to stay the same,
  // which shows that the dialog was not even opened.
  const int asked = prompt.saveCaptions.size();
  for (const char* n : {"F", "Параметры"}) {
    select(QString::fromUtf8(n));
    tree->actCopy->trigger();
  }
  EXPECT_EQ(prompt.saveCaptions.size(), asked);
}

TEST_F(TreeBinding, XmlModeSwitchesCaptionAndListedFiles) {
  write(root() + "A.zip", "z");
  write(root() + "1234_task.xml", "x");
  // A file of a third kind, which neither mode lists.
  write(root() + "C.br", "b");
  tree->FILLWINDOWSLIST(false);
  EXPECT_EQ(entries(), QStringList{"A.zip"});
  EXPECT_EQ(mnemonic::plain(tree->actXml->text()), QStringLiteral("ZIP файлы"));
  tree->actXml->trigger();
  EXPECT_TRUE(tree->xmlMode());
  EXPECT_EQ(mnemonic::plain(tree->actXml->text()), QStringLiteral("ZIP + XML файлы"));
  EXPECT_EQ(tree->actXml->toolTip(), QStringLiteral("ZIP + XML файлы"));
  EXPECT_EQ(entries(), (QStringList{"1234_task.xml", "A.zip"}));
  tree->actXml->trigger();
  EXPECT_EQ(mnemonic::plain(tree->actXml->text()), QStringLiteral("ZIP файлы"));
  EXPECT_EQ(entries(), QStringList{"A.zip"});
}

TEST_F(TreeBinding, DeleteAsksForFilesAndKeepsFullFolders) {
  write(root() + "A.zip", "z");
  write(root() + "B.zip", "z");
  QDir().mkpath(root() + "Empty");
  QDir().mkpath(root() + "Full");
  write(root() + "Full/x.br", "x");
  struct Case {
    const char* node;
    bool key;        // the Delete key (else the pop-up)
    int answer;      // the confirmation: 1 yes, 0 no, -1 not asked
    bool gone;
    const char* message;
  };
  // The rows share one root and run in this order: a file is first refused, then confirmed and
  // gone, so the "no" row has to come before the "yes" row of the same file. An empty folder goes
  // without a question; a full one stays, with different words for the key and the pop-up.
  const Case cases[] = {
      {"A.zip", true, 0, false, ""},
      {"A.zip", true, 1, true, ""},
      {"B.zip", false, 0, false, ""},
      {"B.zip", false, 1, true, ""},
      {"Empty", true, -1, true, ""},
      {"Full", true, -1, false, "Full не пустая"},
      {"Full", false, -1, false, "Full не удалена!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    tree->FILLWINDOWSLIST(false);
    select(QString::fromUtf8(c.node));
    prompt.asked.clear();
    prompt.messages.clear();
    if (c.answer >= 0) prompt.questions.push_back(c.answer == 1);
    // Taken before the deletion, since the refill moves the current index and the old place would
    // be lost.
    const int row = view()->currentIndex().row();
    if (c.key) {
      view()->setFocus();
      // Just the release is sent, so the deletion has to hang on the key's release and not on its
      // press.
      QTest::keyRelease(view(), Qt::Key_Delete);
    } else {
      tree->actDelete->trigger();
    }
    EXPECT_EQ(prompt.asked.size(), c.answer >= 0 ? 1 : 0);
    if (c.answer >= 0) {
      EXPECT_EQ(prompt.asked.value(0), QStringLiteral("Удалить файл ") + c.node + QStringLiteral("?"));
    }
    EXPECT_EQ(QFileInfo::exists(root() + c.node), !c.gone);
    if (*c.message)
      EXPECT_EQ(prompt.messages.value(0), QStringLiteral("папка ") + root() + QString::fromUtf8(c.message));
    else
      EXPECT_TRUE(prompt.messages.isEmpty());
    if (c.gone) {
      EXPECT_FALSE(entries().contains(QString::fromUtf8(c.node))) << "the tree is refilled";
      // The cursor goes to the neighbour that took the entry's place (the
      // last one when it was last), so a second Delete asks about it.
      const QModelIndex files = tree->model.findNode(QStringLiteral("Files"));
      const int left = tree->model.rowCount(files);
      // The expected neighbour: with four entries and row 3 deleted, left is 3 and min(3, 2) gives
      // row 2, the new last one; with row 1 deleted, min(1, 2) stays at 1, where the next entry
      // moved up. With nothing left there is no row to take, so "Files" itself is expected.
      const QString want = left > 0 ? tree->model.index(std::min(row, left - 1), 0, files).data().toString()
                                     : QStringLiteral("Files");
      EXPECT_EQ(view()->currentIndex().data().toString(), want);
      EXPECT_NE(want, QString::fromUtf8(c.node));
    }
  }
  EXPECT_TRUE(QFile::exists(root() + "Full/x.br"));
  // A window node and the placeholder below a folder are never deleted.
  tree->FILLWINDOWSLIST(false);
  prompt.messages.clear();
  for (const char* n : {"Параметры", "пусто"}) {
    select(QString::fromUtf8(n));
    tree->actDelete->trigger();
    QTest::keyRelease(view(), Qt::Key_Delete);
  }
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(entries(), QStringList{"Full"});
}

TEST_F(TreeBinding, LoadFromThePopupAndWindowNodes) {
  write(root() + "Params_A.zip", "z");
  write(root() + "77_2026_zarnik-tx_70.zip", "z");
  write(root() + "1234_task.xml", "x");
  // Switching the mode also refills the tree, so the XML entry can be selected below without a
  // separate FILLWINDOWSLIST.
  tree->actXml->trigger();
  struct Case {
    const char* node;
    QString load;  // what runs, with the archive the tree names during it
  };
  // The name chooses the command: the archive starting with "Params_" goes to aFileLoadParam, the
  // other ZIP to aFileLoadAll. An empty load means that no command ran.
  const Case cases[] = {
      {"Params_A.zip", "aFileLoadParam:Params_A.zip"},
      {"77_2026_zarnik-tx_70.zip", "aFileLoadAll:77_2026_zarnik-tx_70.zip"},
      {"1234_task.xml", ""},  // the pop-up loads ZIP archives only
      {"Параметры", ""},
  };
  for (const Case& c : cases) {
    loads.clear();
    select(QString::fromUtf8(c.node));
    loads.removeAll(QStringLiteral("aViewParam:"));  // the selection opened the window
    tree->actLoad->trigger();
    EXPECT_EQ(loads.value(0), c.load) << c.node;
    EXPECT_FALSE(tree->FLAG_MOUSE_DROP);
    EXPECT_TRUE(tree->treeArchive().isNull()) << "outside a tree load the dialog asks";
  }
  // Clicking a window node opens its window.
  loads.clear();
  // Calls the slot directly, so neither the mouse nor the node's place on the screen plays a part.
  tree->nodeActivated(tree->model.findNode(QStringLiteral("События")));
  EXPECT_EQ(loads, QStringList{"aViewEvent:"});
}

TEST_F(TreeBinding, DraggingAnEntryOntoParametersLoadsIt) {
  write(root() + "Params_A.zip", "z");
  write(root() + "B.zip", "z");
  write(root() + "1234_task.xml", "x");
  QDir().mkpath(root() + "F");
  tree->actXml->trigger();
  // Only an entry of "Files" can be dragged, one at a time.
  const QModelIndex a = tree->model.findNode(QStringLiteral("Params_A.zip"));
  EXPECT_TRUE(tree->model.flags(a) & Qt::ItemIsDragEnabled);
  EXPECT_FALSE(tree->model.flags(tree->model.findNode(QStringLiteral("F"))) & Qt::ItemIsDragEnabled);
  EXPECT_FALSE(tree->model.flags(tree->model.findNode(QStringLiteral("Параметры"))) & Qt::ItemIsDragEnabled);
  // mimeData() hands over a new object that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<QMimeData> m(tree->model.mimeData({a}));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->data(FileTreeModel::kEntryMime), QByteArray("Params_A.zip"));

  struct Case {
    const char* node;
    const char* onto;
    bool taken;
    QString load;
  };
  // Unlike the pop-up, a drag onto "Параметры" also takes the XML entry, through loadXml and not
  // through an action.
  const Case cases[] = {
      {"Params_A.zip", "Параметры", true, "aFileLoadParam:Params_A.zip"},
      {"B.zip", "Параметры", true, "aFileLoadAll:B.zip"},
      {"1234_task.xml", "Параметры", true, "xml:1234_task.xml:1234_task.xml"},
      {"B.zip", "События", false, ""},  // drops anywhere else do nothing
      {"B.zip", "Files", false, ""},
      {"B.zip", "Params_A.zip", false, ""},
  };
  for (const Case& c : cases) {
    loads.clear();
    EXPECT_EQ(drop(entry(QString::fromUtf8(c.node)), QString::fromUtf8(c.onto)), c.taken) << c.node << c.onto;
    loads.removeAll(QStringLiteral("aViewParam:"));
    EXPECT_EQ(loads.value(0), c.load) << c.node << " onto " << c.onto;
    EXPECT_FALSE(tree->FLAG_MOUSE_DROP);
  }
}

TEST_F(TreeBinding, OutsideFilesAreCopiedInSafely) {
  QTemporaryDir outside;
  write(outside.filePath("Params_X.zip"), "params");
  write(outside.filePath("77_new.zip"), "all");
  write(outside.filePath("task.xml"), "xml");
  write(outside.filePath("notes.txt"), "txt");
  write(outside.filePath("Same.zip"), "new bytes");
  write(root() + "Same.zip", "old bytes");
  // A folder with an archive's name gets past a check of the extension, so it has to be refused
  // for what it is.
  QDir().mkpath(outside.filePath("folder.zip"));
  // The link leads to a real archive, so its refusal comes from being a link and not from a
  // missing target.
  QFile::link(outside.filePath("77_new.zip"), outside.filePath("link.zip"));
  tree->FILLWINDOWSLIST(false);

  // Refused before anything happens: other kinds of file, remote files,
  // several files onto "Параметры", a drop on a window that loads nothing.
  EXPECT_FALSE(drop(urls({outside.filePath("notes.txt")}), "Files"));
  EXPECT_FALSE(drop(urls({outside.filePath("Params_X.zip"), outside.filePath("77_new.zip")}), "Параметры"));
  EXPECT_FALSE(drop(urls({outside.filePath("Params_X.zip")}), "События"));
  write(outside.filePath("UPPER.ZIP"), "z");
  EXPECT_FALSE(drop(urls({outside.filePath("UPPER.ZIP")}), "Параметры")) << "the tree would not know how to load it";
  auto* remote = new QMimeData;
  remote->setUrls({QUrl(QStringLiteral("https://example.org/a.zip"))});
  EXPECT_FALSE(drop(remote, "Files"));
  // These refusals are silent: the drop is turned down and no message is shown.
  EXPECT_TRUE(prompt.messages.isEmpty());

  // Onto "Files" (or between its entries): copied in, the tree refilled.
  EXPECT_TRUE(drop(urls({outside.filePath("77_new.zip"), outside.filePath("task.xml")}), "Files", 0));
  EXPECT_EQ(read(root() + "77_new.zip"), QByteArray("all"));
  EXPECT_EQ(read(root() + "task.xml"), QByteArray("xml"));
  EXPECT_TRUE(entries().contains(QStringLiteral("77_new.zip")));
  // Looks for load commands alone, so a window opened by the selection would not fail the check.
  EXPECT_TRUE(loads.filter(QStringLiteral("aFileLoad")).isEmpty()) << "copied, not loaded";

  // Never overwritten, never a link or a folder.
  EXPECT_TRUE(drop(urls({outside.filePath("Same.zip"), outside.filePath("link.zip"), outside.filePath("folder.zip")}),
                   "Files"));
  EXPECT_EQ(read(root() + "Same.zip"), QByteArray("old bytes"));
  EXPECT_FALSE(QFileInfo::exists(root() + "link.zip"));
  EXPECT_FALSE(QFileInfo::exists(root() + "folder.zip"));
  // The drop itself was accepted, and the three refusals arrive together in one message.
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("Same.zip уже есть"))) << prompt.messages[0].toStdString();
  EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("link.zip не принят")));
  EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("folder.zip не принят")));

  // Onto "Параметры": copied in and loaded from the tree.
  loads.clear();
  EXPECT_TRUE(drop(urls({outside.filePath("Params_X.zip")}), "Параметры"));
  EXPECT_EQ(read(root() + "Params_X.zip"), QByteArray("params"));
  loads.removeAll(QStringLiteral("aViewParam:"));
  EXPECT_EQ(loads.value(0), QStringLiteral("aFileLoadParam:Params_X.zip"));
  // A file of the root itself is loaded where it is.
  loads.clear();
  // This file lies in the root since the copy above, so the step depends on it. Treated as an
  // import it would meet its own name and be refused as already there.
  EXPECT_TRUE(drop(urls({root() + "77_new.zip"}), "Параметры"));
  loads.removeAll(QStringLiteral("aViewParam:"));
  EXPECT_EQ(loads.value(0), QStringLiteral("aFileLoadAll:77_new.zip"));
}

// The same through the view, as a drag from a file manager ends: the
// events land on the middle of the "Параметры" row, or on a window row that
// takes nothing.
TEST_F(TreeBinding, DropOnTheViewReachesTheModel) {
  QTemporaryDir outside;
  write(outside.filePath("Params_V.zip"), "params");
  tree->FILLWINDOWSLIST(false);
  auto dropAt = [&](const QString& node) {
    // The centre of the row counts as a drop onto the node; near an edge the view may take it as a
    // drop between rows. The events go to the viewport, whose coordinates visualRect() uses.
    const QPoint at = view()->visualRect(tree->model.findNode(node)).center();
    // The events keep a bare pointer to the data, so it has to live until the last of them has
    // been handled.
    std::unique_ptr<QMimeData> m(urls({outside.filePath("Params_V.zip")}));
    QDragEnterEvent enter(at, Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view()->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view()->viewport(), &move);
    // The answer is that of the move event. The drop is sent even after a refusal, so the check
    // that no file appeared holds for a drop that really arrived.
    const bool accepted = move.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view()->viewport(), &drop);
    QCoreApplication::processEvents();
    return accepted;
  };
  EXPECT_FALSE(dropAt(QStringLiteral("События")));
  EXPECT_FALSE(QFileInfo::exists(root() + "Params_V.zip"));
  loads.clear();
  EXPECT_TRUE(dropAt(QStringLiteral("Параметры")));
  EXPECT_EQ(read(root() + "Params_V.zip"), QByteArray("params"));
  loads.removeAll(QStringLiteral("aViewParam:"));
  EXPECT_EQ(loads.value(0), QStringLiteral("aFileLoadParam:Params_V.zip"));
}

TEST(FileTreeImport, NamesStayInsideTheRoot) {
  QTemporaryDir d;
  const QString root = d.path() + QStringLiteral("/Files/");
  QDir().mkpath(root);
  // A name that reads as a way out of the root is made safe (a file
  // system never hands out such a name, but a drop is outside input).
  write(d.path() + QStringLiteral("/..zip"), "x");
  // Two dots followed by letters make an ordinary file name and not the parent folder, so the
  // entry keeps its name and lands in the root.
  const filetree::ImportResult r = filetree::importFile(root, d.path() + QStringLiteral("/..zip"));
  EXPECT_EQ(r.entry, QStringLiteral("..zip"));
  EXPECT_TRUE(QFile::exists(root + "..zip"));
  // A failed import gives an empty entry together with a reason, so a caller can tell it by the
  // entry alone.
  const filetree::ImportResult missing = filetree::importFile(root, d.path() + QStringLiteral("/none.zip"));
  EXPECT_TRUE(missing.entry.isEmpty());
  EXPECT_FALSE(missing.error.isEmpty());
}

TEST(FileTreeImages, ByKindAndState) {
  using filetreeicons::Image;
  struct Case {
    bool selected, children, top, expanded;
    Image image;
  };
  // Selection outweighs the expanded state. A selected node looks like a folder just when it has
  // children, even at the top, while an unselected top node without children is still a closed
  // folder.
  const Case cases[] = {
      {true, true, false, false, Image::SelectedFolder},  {true, false, true, false, Image::SelectedFile},
      {false, true, false, true, Image::OpenFolder},      {false, true, false, false, Image::ClosedFolder},
      {false, false, true, false, Image::ClosedFolder},   {false, false, false, false, Image::File},
  };
  for (const Case& c : cases)
    EXPECT_EQ(int(filetreeicons::imageFor(c.selected, c.children, c.top, c.expanded)), int(c.image));
  // Five different pictures.
  QList<QImage> seen;
  for (Image i : {Image::ClosedFolder, Image::OpenFolder, Image::File, Image::SelectedFolder, Image::SelectedFile}) {
    const QImage img = filetreeicons::icon(i).pixmap(16, 16).toImage();
    EXPECT_FALSE(img.isNull());
    // QImage compares pixels, so two kinds drawn alike would be caught here.
    EXPECT_FALSE(seen.contains(img));
    seen << img;
  }
}

TEST_F(TreeBinding, PictureOfTheTree) {
  const QString shots = qEnvironmentVariable("ZL_SHOTS");
  // Makes pictures for a person to look at, so an ordinary run skips it. The folder has to exist,
  // because save() does not create it and returns false.
  if (shots.isEmpty()) GTEST_SKIP() << "set ZL_SHOTS to a folder";
  write(root() + "Params_77_2026_03_05__14_07_09_zarnik-tx_70.zip", "z");
  write(root() + "77_2026_03_05__14_10_41_zarnik-tx_70.zip", "z");
  QDir().mkpath(root() + "77_2026_03_05__14_20_00_zarnik-tx_70");
  form->leaveStartView();
  tree->FILLWINDOWSLIST(false);
  select("77_2026_03_05__14_10_41_zarnik-tx_70.zip");
  form->resize(1000, 640);
  // Runs the event loop for a moment, so the new size and selection are laid out before the window
  // is grabbed.
  QTest::qWait(50);
  EXPECT_TRUE(form->grab().save(shots + "/file_tree_window.png"));
  EXPECT_TRUE(view()->parentWidget()->grab().save(shots + "/file_tree.png"));
}

}  // namespace
