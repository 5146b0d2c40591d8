#pragma once
// The main window's tree "Список окон и файлов": the program's windows and,
// under "Files", the entries of the archive root. The content is built by a
// pure routine (FILLTREEVIEW) and shown by FileTreeModel; deleting an entry
// follows the tree's rules (only direct entries of "Files", folders only when
// empty).
#include <QAbstractItemModel>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVector>

namespace filetree {

struct TreeNode {
  QString text;
  QVector<TreeNode> children;
};

// What decides which window nodes appear.
struct WindowFacts {
  // The version-7 journals are shown (the old journal is left out), else
  // the old journal (the version-7 journal left out); see actions::journalsV7.
  bool journalsV7 = false;
  bool linked = false;    // without a unit "Тест" and "Калибровка" are left out
};

extern const QString kFilesNode;    // "Files"
extern const QString kPlaceholder;  // "пусто"

// Window nodes in creation order.
QStringList windowNodes(const WindowFacts& f);
// Whether a file of the archive root is listed.
bool listedFile(const QString& name, bool xmlMode);
// The whole tree: with paramsOnly just "Параметры", then "Files" with the
// root's entries in the order the file system lists them.
QVector<TreeNode> FILLTREEVIEW(bool paramsOnly, const WindowFacts& f, const QString& root, bool xmlMode);

// Deleting the entry `text` of the archive root. Empty result: deleted;
// otherwise the message to show. fromKey: the Delete key (its folder text).
QString deleteEntry(const QString& root, const QString& text, bool fromKey);

// The load command an entry of "Files" runs when it is loaded from the tree
// (pop-up or dropped on "Параметры"): "aFileLoadXml", "aFileLoadParam",
// "aFileLoadAll", or empty for an entry nothing loads. xmlToo: XML files
// count (the drop; the pop-up loads ZIP archives only).
QString loadActionFor(const QString& text, bool xmlToo);

// A file dropped onto the tree from outside (a file manager): copied into
// the archive root under a safe name. Only a regular file (no link, no
// folder) whose name ends in ".zip" or ".xml" is taken; an entry of the
// same name is never overwritten. A file that already lies in the root is
// taken as it is.
struct ImportResult {
  QString entry;  // the entry's name in the root; empty when refused
  QString error;  // why it was refused
};
ImportResult importFile(const QString& root, const QString& path);

}  // namespace filetree

// A tree model over FILLTREEVIEW's nodes (one column, display text, the
// node's kind under KindRole). Entries of "Files" can be dragged; "Параметры"
// takes an entry or one outside file (to load it), "Files" outside files (to
// copy them in). The model only decides what may be dropped and tells what
// was; the window does the loading and copying.
class FileTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum NodeKind { WindowNode, FilesNode, FolderNode, FileNode, PlaceholderNode };
  static constexpr int KindRole = Qt::UserRole + 1;
  // The MIME type of an entry dragged inside the tree (its text, UTF-8).
  static const QString kEntryMime;

  explicit FileTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
  void setNodes(const QVector<filetree::TreeNode>& nodes);
  const QVector<filetree::TreeNode>& nodes() const { return nodes_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  // Copy only: a source told "moved" might delete what it gave.
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // FINDNODEFROMTEXT: the first node in depth-first order with this text.
  QModelIndex findNode(const QString& text) const;
  // Whether the index is a direct entry of "Files".
  bool isFilesEntry(const QModelIndex& index) const;
  NodeKind kind(const QModelIndex& index) const;

 signals:
  // An entry of "Files" was dropped on "Параметры".
  void entryDropped(const QString& text);
  // Local files from outside were dropped on "Параметры" (load: one file)
  // or on "Files" (copy in).
  void filesDropped(const QStringList& paths, bool load);

 private:
  // The node a drop lands on: the node itself, or "Files" for a drop
  // between its entries; invalid for anywhere else.
  QModelIndex dropTarget(int row, const QModelIndex& parent) const;
  static QStringList localFiles(const QMimeData* data);
  const filetree::TreeNode* node(const QModelIndex& index) const;
  // Internal id: top row + 1 in the high half, child row + 1 in the low half (0: none).
  QVector<filetree::TreeNode> nodes_;
};
