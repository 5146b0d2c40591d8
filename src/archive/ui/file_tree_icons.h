#pragma once
// Images of the file tree's nodes, drawn here (no image files): a selected
// node shows the selected-folder image when it has children and the
// selected-file image otherwise; a top-level node or a node with children
// the open or closed folder as it is expanded or not; any other node the
// file image.
#include <QIcon>
#include <QStyledItemDelegate>

class QTreeView;

namespace filetreeicons {

enum class Image { ClosedFolder, OpenFolder, File, SelectedFolder, SelectedFile };

QIcon icon(Image image);
// The image a node shows.
Image imageFor(bool selected, bool hasChildren, bool topLevel, bool expanded);

}  // namespace filetreeicons

class FileTreeIconDelegate : public QStyledItemDelegate {
 public:
  explicit FileTreeIconDelegate(QTreeView* view);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QTreeView* view_;
};
