// The file tree: which windows and archive entries it lists, its model's
// shape, and the rules of deleting entries, with real files and folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "archive/file_tree.h"

namespace {

// Creates an empty file, or empties one already there: opening write-only does both, and the
// destructor closes it. The folder must exist first, so a test calls mkpath before touching a file
// inside a subfolder.
void touch(const QString& path) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}

QStringList texts(const QVector<filetree::TreeNode>& nodes) {
  QStringList out;
  for (const auto& n : nodes) out << n.text;
  return out;
}

}  // namespace

TEST(FileTree, WindowNodes) {
  struct Case {
    bool ethernet, linked;
    QStringList nodes;
  };
  // The linked flag adds Тест and Калибровка. The ethernet flag picks the events node and, with
  // linked set, its place: last for ethernet, second without it. The lists are compared in order.
  const Case cases[] = {
      {true, true, {"Параметры", "Тест", "Калибровка", "События вер.7"}},
      {false, true, {"Параметры", "События", "Тест", "Калибровка"}},
      {false, false, {"Параметры", "События"}},
      {true, false, {"Параметры", "События вер.7"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filetree::windowNodes({c.ethernet, c.linked}), c.nodes) << c.ethernet << c.linked;
}

TEST(FileTree, FilesNodeListsArchivesAndFolders) {
  QTemporaryDir d;
  const QString root = d.path() + QLatin1Char('/');
  touch(root + "Params_A.zip");
  QDir().mkpath(root + "B");
  touch(root + "C.br");
  touch(root + "D.bin");
  touch(root + "1234_task.xml");
  for (bool xml : {false, true}) {
    const auto nodes = filetree::FILLTREEVIEW(false, {false, false}, root, xml);
    ASSERT_EQ(texts(nodes).last(), QStringLiteral("Files"));
    QStringList entries = texts(nodes.last().children);
    // The order on disk is not part of this check, so the names are sorted. Digits sort before
    // letters, which is why 1234_task.xml goes in at index 0 below. C.br and D.bin must stay out
    // in both rounds.
    entries.sort();
    QStringList want = {"B", "Params_A.zip"};
    if (xml) want.insert(0, "1234_task.xml");
    EXPECT_EQ(entries, want) << xml;
    for (const auto& e : nodes.last().children)
      if (e.text == QLatin1String("B")) {
        // An empty folder still gets one child, the placeholder пусто.
        EXPECT_EQ(texts(e.children), QStringList{"пусто"});
      }
  }
  // Parameters only: one window node.
  EXPECT_EQ(texts(filetree::FILLTREEVIEW(true, {true, true}, root, false)), (QStringList{"Параметры", "Files"}));
}

TEST(FileTree, ModelShapeAndFind) {
  QTemporaryDir d;
  const QString root = d.path() + QLatin1Char('/');
  QDir().mkpath(root + "B");
  touch(root + "A.zip");
  FileTreeModel m;
  m.setNodes(filetree::FILLTREEVIEW(false, {true, true}, root, false));
  // Four window nodes for {true, true} plus Files, which therefore stands at row 4.
  ASSERT_EQ(m.rowCount(), 5);
  const QModelIndex files = m.findNode(QStringLiteral("Files"));
  ASSERT_TRUE(files.isValid());
  EXPECT_EQ(m.rowCount(files), 2);
  const QModelIndex b = m.findNode(QStringLiteral("B"));
  ASSERT_TRUE(b.isValid());
  EXPECT_EQ(m.parent(b), files);
  EXPECT_TRUE(m.isFilesEntry(b));
  const QModelIndex empty = m.index(0, 0, b);
  EXPECT_EQ(empty.data().toString(), QStringLiteral("пусто"));
  EXPECT_EQ(m.parent(empty), b);
  EXPECT_FALSE(m.isFilesEntry(empty));  // below a folder nothing is offered
  EXPECT_FALSE(m.isFilesEntry(m.index(0, 0)));  // a window node neither
  EXPECT_EQ(m.findNode(QStringLiteral("Files")).row(), 4);
  EXPECT_FALSE(m.findNode(QStringLiteral("none")).isValid());
}

TEST(FileTree, DeleteRules) {
  QTemporaryDir d;
  const QString root = d.path() + QStringLiteral("/");
  touch(root + "A.zip");
  QDir().mkpath(root + "Empty");
  QDir().mkpath(root + "Full");
  touch(root + "Full/x.br");
  // An empty string means success, otherwise the result is the message. The last argument says
  // whether the entry is taken as a folder.
  EXPECT_EQ(filetree::deleteEntry(root, "A.zip", false), QString());
  EXPECT_FALSE(QFile::exists(root + "A.zip"));
  EXPECT_EQ(filetree::deleteEntry(root, "Empty", true), QString());
  EXPECT_FALSE(QDir(root + "Empty").exists());
  // The same full folder is refused both ways, with a different message: taken as a file it is "не
  // удалена!", taken as a folder "не пустая". Its content must survive both calls.
  EXPECT_EQ(filetree::deleteEntry(root, "Full", false), QStringLiteral("папка ") + root + "Full не удалена!");
  EXPECT_EQ(filetree::deleteEntry(root, "Full", true), QStringLiteral("папка ") + root + "Full не пустая");
  EXPECT_TRUE(QFile::exists(root + "Full/x.br")) << "a folder that is not empty is never deleted";
}
