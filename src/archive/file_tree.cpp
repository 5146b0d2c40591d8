#include "archive/file_tree.h"

#include <QDir>
#include <QFileInfo>

#include "common/string_tables.h"

namespace filetree {

const QString kFilesNode = QStringLiteral("Files");
const QString kPlaceholder = QStringLiteral("пусто");

QStringList windowNodes(const WindowFacts& f) {
  QStringList out;
  for (int w : {WIN_PARAM, WIN_EVENT, WIN_TEST, WIN_CALIBR, WIN_EVENT_V7}) {
    if (w == WIN_EVENT && f.ethernet) continue;
    if (w == WIN_EVENT_V7 && !f.ethernet) continue;
    if ((w == WIN_TEST || w == WIN_CALIBR) && !f.linked) continue;
    out << STR_WIN[w];
  }
  return out;
}

bool listedFile(const QString& name, bool xmlMode) {
  if (name.contains(QLatin1String(".br")) || name.contains(QLatin1String(".bin"))) return false;
  if (!xmlMode && name.contains(QLatin1String(".xml"))) return false;
  return true;
}

QVector<TreeNode> FILLTREEVIEW(bool paramsOnly, const WindowFacts& f, const QString& root, bool xmlMode) {
  QVector<TreeNode> out;
  if (paramsOnly) {
    out.append({STR_WIN[WIN_PARAM], {}});
  } else {
    for (const QString& w : windowNodes(f)) out.append({w, {}});
  }
  TreeNode files{kFilesNode, {}};
  const QFileInfoList entries =
      QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
  for (const QFileInfo& e : entries) {
    if (e.isDir())
      files.children.append({e.fileName(), {TreeNode{kPlaceholder, {}}}});
    else if (listedFile(e.fileName(), xmlMode))
      files.children.append({e.fileName(), {}});
  }
  out.append(files);
  return out;
}

QString deleteEntry(const QString& root, const QString& text, bool fromKey) {
  QString base = root;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  const QString path = base + text;
  const QFileInfo fi(path);
  if (fi.isDir() && !fi.isSymLink()) {
    // Only an empty folder goes.
    if (!QDir(base).rmdir(text))
      return QStringLiteral("папка ") + base + text + (fromKey ? QStringLiteral(" не пустая") : QStringLiteral(" не удалена!"));
    return QString();
  }
  if (fi.exists() || fi.isSymLink()) {
    if (!QFile::remove(path)) return QStringLiteral("файл не удалён!");
  }
  return QString();
}

}  // namespace filetree

using filetree::TreeNode;

void FileTreeModel::setNodes(const QVector<TreeNode>& nodes) {
  beginResetModel();
  nodes_ = nodes;
  endResetModel();
}

// Ids: level 1 nodes carry 0; level 2 nodes the top row + 1; level 3 (the
// placeholder) (top row + 1) << 16 | (child row + 1).
QModelIndex FileTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row < nodes_.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
  const TreeNode* p = node(parent);
  if (!p || row >= p->children.size()) return {};
  const quintptr pid = parent.internalId();
  if (pid == 0) return createIndex(row, 0, quintptr(parent.row() + 1));
  if (pid < 0x10000) return createIndex(row, 0, (pid << 16) | quintptr(parent.row() + 1));
  return {};
}

QModelIndex FileTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const quintptr id = child.internalId();
  if (id == 0) return {};
  if (id < 0x10000) return createIndex(int(id - 1), 0, quintptr(0));
  const quintptr top = id >> 16;
  return createIndex(int((id & 0xFFFF) - 1), 0, top);
}

const TreeNode* FileTreeModel::node(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const quintptr id = index.internalId();
  if (id == 0) return index.row() < nodes_.size() ? &nodes_[index.row()] : nullptr;
  if (id < 0x10000) {
    const TreeNode& top = nodes_[int(id - 1)];
    return index.row() < top.children.size() ? &top.children[index.row()] : nullptr;
  }
  const TreeNode& top = nodes_[int((id >> 16) - 1)];
  const TreeNode& mid = top.children[int((id & 0xFFFF) - 1)];
  return index.row() < mid.children.size() ? &mid.children[index.row()] : nullptr;
}

int FileTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(nodes_.size());
  const TreeNode* n = node(parent);
  return n ? int(n->children.size()) : 0;
}

int FileTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FileTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* n = node(index);
  if (!n) return {};
  if (role == Qt::DisplayRole) return n->text;
  return {};
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (isFilesEntry(index)) f |= Qt::ItemIsDragEnabled;
  if (index.internalId() == 0) f |= Qt::ItemIsDropEnabled;
  return f;
}

bool FileTreeModel::isFilesEntry(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == 0 || index.internalId() >= 0x10000) return false;
  return nodes_[int(index.internalId() - 1)].text == filetree::kFilesNode;
}

QModelIndex FileTreeModel::findNode(const QString& text) const {
  for (int i = 0; i < nodes_.size(); ++i) {
    const QModelIndex top = index(i, 0);
    if (nodes_[i].text == text) return top;
    for (int j = 0; j < nodes_[i].children.size(); ++j) {
      const QModelIndex mid = index(j, 0, top);
      if (nodes_[i].children[j].text == text) return mid;
      for (int k = 0; k < nodes_[i].children[j].children.size(); ++k)
        if (nodes_[i].children[j].children[k].text == text) return index(k, 0, mid);
    }
  }
  return {};
}
