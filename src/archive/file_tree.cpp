/*
 * Builds the tree of windows and files shown for one root folder, carries out the file operations
 * behind it, and presents the tree to Qt views with drag and drop. FILLTREEVIEW reads the folder
 * into plain TreeNode values, and FileTreeModel takes them whole through setNodes, so a change on
 * disk shows after the next fill. The model stores no parent pointers: each index id encodes the
 * rows above it, and index, parent and node must agree on that encoding. Drops are checked against
 * the same naming rules that choose a load action, then handed on as signals.
 */
#include "archive/file_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "archive/archive_names.h"
#include "common/string_tables.h"
#include "common/private_files.h"

namespace filetree {

// Both the label and the identity of the node: kind, flags, dropTarget and isFilesEntry recognise
// it by comparing this text.
const QString kFilesNode = QStringLiteral("Files");
const QString kPlaceholder = QStringLiteral("пусто");

// The order of the list is the order in the tree. journalsV7 lets through one of the two event
// windows, and the test and calibration windows need linked: with both flags false the result is
// WIN_PARAM, WIN_EVENT.
QStringList windowNodes(const WindowFacts& f) {
  QStringList out;
  for (int w : {WIN_PARAM, WIN_EVENT, WIN_TEST, WIN_CALIBR, WIN_EVENT_V7}) {
    if (w == WIN_EVENT && f.journalsV7) continue;
    if (w == WIN_EVENT_V7 && !f.journalsV7) continue;
    if ((w == WIN_TEST || w == WIN_CALIBR) && !f.linked) continue;
    out << STR_WIN[w];
  }
  return out;
}

// Matches anywhere in the name and by case, so "a.br.zip" is hidden while "A.BR" is listed.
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
  // Hidden entries are included, and NoSort leaves the order as the file system gives it.
  const QFileInfoList entries =
      QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
  for (const QFileInfo& e : entries) {
    // A folder gets a placeholder child even when it is empty on disk. That child makes it
    // expandable and is how kind tells a folder from a file.
    if (e.isDir())
      files.children.append({e.fileName(), {TreeNode{kPlaceholder, {}}}});
    else if (listedFile(e.fileName(), xmlMode))
      files.children.append({e.fileName(), {}});
  }
  out.append(files);
  return out;
}

// Returns an empty string on success, and also when nothing by that name exists; otherwise the
// message to show. fromKey changes the wording for a folder only.
QString deleteEntry(const QString& root, const QString& text, bool fromKey) {
  QString base = root;
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  const QString path = base + text;
  const QFileInfo fi(path);
  // isDir follows links, so a link to a folder is sent on to QFile::remove, which deletes the link
  // and leaves its target alone.
  if (fi.isDir() && !fi.isSymLink()) {
    // Only an empty folder goes.
    if (!QDir(base).rmdir(text))
      return QStringLiteral("папка ") + base + text + (fromKey ? QStringLiteral(" не пустая") : QStringLiteral(" не удалена!"));
    return QString();
  }
  // exists is false for a link whose target is gone; isSymLink still catches it.
  if (fi.exists() || fi.isSymLink()) {
    if (!QFile::remove(path)) return QStringLiteral("файл не удалён!");
  }
  return QString();
}

// The XML test comes first, then "Params" divides the archives: "Params_X.zip" gives
// aFileLoadParam, "Backup.zip" gives aFileLoadAll. An empty result means the entry cannot be
// loaded, which canDropMimeData relies on.
QString loadActionFor(const QString& text, bool xmlToo) {
  if (xmlToo && text.contains(QLatin1String(".xml"))) return QStringLiteral("aFileLoadXml");
  if (!text.contains(QLatin1String(".zip"))) return QString();
  return text.contains(QLatin1String("Params")) ? QStringLiteral("aFileLoadParam") : QStringLiteral("aFileLoadAll");
}

// Returns the entry name with an empty error, or an empty name with the reason. All checks run
// before the folder is made or anything is copied.
ImportResult importFile(const QString& root, const QString& path) {
  const QFileInfo src(path);
  const QString shown = src.fileName();
  if (src.isSymLink() || !src.isFile())
    return {QString(), QStringLiteral("Файл ") + shown + QStringLiteral(" не принят: это не обычный файл")};
  const QString lower = shown.toLower();
  if (!lower.endsWith(QLatin1String(".zip")) && !lower.endsWith(QLatin1String(".xml")))
    return {QString(), QStringLiteral("Файл ") + shown + QStringLiteral(" не принят: нужен ZIP или XML файл")};
  const QString name = archive::safeNamePart(shown);
  const QDir dir(root);
  const QString rootCanon = QFileInfo(dir.absolutePath()).canonicalFilePath();
  // Canonical paths make the comparison hold through links and ".." elements. The root's is empty
  // while the folder does not exist, hence the guard. Without this early return, a file already in
  // the root would be refused below as a duplicate.
  if (!rootCanon.isEmpty() && QFileInfo(src.canonicalPath()).canonicalFilePath() == rootCanon)
    return {shown, QString()};  // already an entry of the root
  const QString dst = dir.absoluteFilePath(name);
  const QFileInfo di(dst);
  if (di.exists() || di.isSymLink())
    return {QString(), QStringLiteral("Файл ") + name + QStringLiteral(" уже есть в папке ") + dir.absolutePath() +
                           QStringLiteral(": не заменён")};
  if (!dir.exists() && !privatefiles::makeDirs(dir.absolutePath()))
    return {QString(), QStringLiteral("Папка ") + dir.absolutePath() + QStringLiteral(" не создана")};
  if (!QFile::copy(src.absoluteFilePath(), dst))
    return {QString(), QStringLiteral("Файл ") + shown + QStringLiteral(" не скопирован в ") + dir.absolutePath()};
  // The copy gets a new modification time, so the source's is put back. ReadWrite opens without
  // truncating; if opening fails, the import still counts as done.
  QFile out(dst);
  if (out.open(QIODevice::ReadWrite)) out.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
  return {name, QString()};
}

}  // namespace filetree

using filetree::TreeNode;

const QString FileTreeModel::kEntryMime = QStringLiteral("application/x-zarniklinux-tree-entry");

// The reset makes views drop their old indexes, whose ids hold rows of the previous list and would
// point to wrong or absent nodes.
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
  // For child row 2 under top row 5 the id is 6; the placeholder below that child gets (6 << 16) |
  // 3, that is 0x60003.
  if (pid == 0) return createIndex(row, 0, quintptr(parent.row() + 1));
  if (pid < 0x10000) return createIndex(row, 0, (pid << 16) | quintptr(parent.row() + 1));
  return {};
}

// Undoes the encoding of index: 0x60003 gives row 2 with id 6, and id 6 gives row 5 with id 0.
QModelIndex FileTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const quintptr id = child.internalId();
  if (id == 0) return {};
  if (id < 0x10000) return createIndex(int(id - 1), 0, quintptr(0));
  const quintptr top = id >> 16;
  return createIndex(int((id & 0xFFFF) - 1), 0, top);
}

// The pointer leads into nodes_ and holds until the next setNodes. Null for an invalid index or a
// row past the end of its list.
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
  if (role == KindRole) return int(kind(index));
  return {};
}

FileTreeModel::NodeKind FileTreeModel::kind(const QModelIndex& index) const {
  const TreeNode* n = node(index);
  const quintptr id = index.internalId();
  if (!n || id >= 0x10000) return PlaceholderNode;
  if (id == 0) return n->text == filetree::kFilesNode ? FilesNode : WindowNode;
  // Anything on the second level outside the "Files" node counts as a file, whatever its children.
  if (!isFilesEntry(index)) return FileNode;
  return n->children.isEmpty() ? FileNode : FolderNode;
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Folders fail the kind test, so they cannot be dragged.
  if (isFilesEntry(index) && kind(index) == FileNode) f |= Qt::ItemIsDragEnabled;
  if (index.internalId() == 0) {
    const QString t = index.data().toString();
    if (t == filetree::kFilesNode || t == STR_WIN[WIN_PARAM]) f |= Qt::ItemIsDropEnabled;
  }
  return f;
}

QStringList FileTreeModel::mimeTypes() const { return {kEntryMime, QStringLiteral("text/uri-list")}; }

// Carries the entry's name, not a path or URL, so the receiver has to resolve it against the root.
// Returning null for any other selection means no drag starts.
QMimeData* FileTreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.size() != 1 || !isFilesEntry(indexes[0])) return nullptr;
  auto* m = new QMimeData;
  m->setData(kEntryMime, indexes[0].data().toString().toUtf8());
  return m;
}

// Maps a drop position to the top node that takes it, or to an invalid index. A negative row means
// the drop fell on the item itself, not between its children.
QModelIndex FileTreeModel::dropTarget(int row, const QModelIndex& parent) const {
  if (!parent.isValid() || parent.internalId() != 0) return {};
  const QString t = parent.data().toString();
  if (t == filetree::kFilesNode) return parent;  // on "Files" or between its entries
  if (t == STR_WIN[WIN_PARAM] && row < 0) return parent;
  return {};
}

QStringList FileTreeModel::localFiles(const QMimeData* data) {
  QStringList out;
  if (!data || !data->hasUrls()) return out;
  for (const QUrl& u : data->urls()) {
    if (!u.isLocalFile()) return {};  // all or nothing
    out << u.toLocalFile();
  }
  return out;
}

bool FileTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) const {
  if (!data || action != Qt::CopyAction) return false;
  const QModelIndex target = dropTarget(row, parent);
  if (!target.isValid()) return false;
  const bool params = target.data().toString() == STR_WIN[WIN_PARAM];
  if (data->hasFormat(kEntryMime)) {
    // An entry of this tree loads when it lands on "Параметры".
    const QString text = QString::fromUtf8(data->data(kEntryMime));
    // Dropping an entry back onto "Files" is refused, as it is already there.
    return params && !filetree::loadActionFor(text, true).isEmpty();
  }
  const QStringList files = localFiles(data);
  if (files.isEmpty() || (params && files.size() != 1)) return false;
  // Onto "Параметры" only what the tree can load afterwards.
  if (params && filetree::loadActionFor(QFileInfo(files[0]).fileName(), true).isEmpty()) return false;
  // loadActionFor looks for the extension anywhere in the name, so this suffix test still matters:
  // "a.zip.txt" passes the one and fails here.
  for (const QString& f : files) {
    const QString lower = f.toLower();
    if (!lower.endsWith(QLatin1String(".zip")) && !lower.endsWith(QLatin1String(".xml"))) return false;
  }
  return true;
}

// Repeats the full check, so a receiver of filesDropped with params set gets exactly one file.
bool FileTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  const bool params = dropTarget(row, parent).data().toString() == STR_WIN[WIN_PARAM];
  if (data->hasFormat(kEntryMime))
    emit entryDropped(QString::fromUtf8(data->data(kEntryMime)));
  else
    emit filesDropped(localFiles(data), params);
  // Nothing changes in the model here: the window copies or loads and refills it.
  return true;
}

bool FileTreeModel::isFilesEntry(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == 0 || index.internalId() >= 0x10000) return false;
  return nodes_[int(index.internalId() - 1)].text == filetree::kFilesNode;
}

// Searches depth first in row order and returns the first match, so a window or earlier entry wins
// over a later node with the same text. Invalid when nothing matches.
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
