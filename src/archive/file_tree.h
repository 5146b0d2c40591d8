#pragma once
// The main window's tree "Список окон и файлов": the program's windows and,
// under "Files", the entries of the archive root. The content is built by a
// pure routine (FILLTREEVIEW) and shown by FileTreeModel; deleting an entry
// follows the tree's rules (only direct entries of "Files", folders only when
// empty).
#include <QAbstractItemModel>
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
  bool ethernet = false;  // Ethernet mode: the old journal is left out, else the version-7 journal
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

}  // namespace filetree

// A tree model over FILLTREEVIEW's nodes (one column, display text).
class FileTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit FileTreeModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
  void setNodes(const QVector<filetree::TreeNode>& nodes);
  const QVector<filetree::TreeNode>& nodes() const { return nodes_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // FINDNODEFROMTEXT: the first node in depth-first order with this text.
  QModelIndex findNode(const QString& text) const;
  // Whether the index is a direct entry of "Files".
  bool isFilesEntry(const QModelIndex& index) const;

 private:
  const filetree::TreeNode* node(const QModelIndex& index) const;
  // Internal id: top row + 1 in the high half, child row + 1 in the low half (0: none).
  QVector<filetree::TreeNode> nodes_;
};
