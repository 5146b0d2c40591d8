/*
 * Draws the tree's node images as vector shapes, keeps them as icons and puts them on the items
 * through a delegate. For each item the delegate reads selection, children, level and expansion,
 * imageFor() turns these into one image, and icon() draws that image on first use and returns the
 * stored icon afterwards.
 */
#include "archive/ui/file_tree_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeView>

namespace filetreeicons {

namespace {

const QColor kFolder(0xE8, 0xB8, 0x4A);
const QColor kFolderDark(0xB0, 0x80, 0x20);
const QColor kFolderLight(0xF6, 0xD8, 0x8A);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kPaperEdge(0x70, 0x78, 0x80);
const QColor kMark(0x2E, 0x9E, 0x44);

// Drawn on a 16 x 16 grid, scaled to the pixmap's size.
void closedFolder(QPainter& p) {
  // The pen width is in grid units too: 0.8 becomes 2.4 pixels in a 48-pixel image.
  p.setPen(QPen(kFolderDark, 0.8));
  p.setBrush(kFolder);
  QPainterPath tab;
  tab.moveTo(1.5, 4.5);
  tab.lineTo(1.5, 2.5);
  tab.lineTo(6, 2.5);
  tab.lineTo(7.5, 4.5);
  tab.closeSubpath();
  p.drawPath(tab);
  p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
}

void openFolder(QPainter& p) {
  p.setPen(QPen(kFolderDark, 0.8));
  p.setBrush(kFolder.darker(115));
  QPainterPath back;
  back.moveTo(1.5, 13.5);
  back.lineTo(1.5, 2.5);
  back.lineTo(6, 2.5);
  back.lineTo(7.5, 4.5);
  back.lineTo(13.5, 4.5);
  back.lineTo(13.5, 7);
  back.lineTo(4, 7);
  back.closeSubpath();
  p.drawPath(back);
  // The light front flap is drawn after the darker back and covers its lower part.
  p.setBrush(kFolderLight);
  QPainterPath flap;
  flap.moveTo(1.5, 13.5);
  flap.lineTo(4, 7);
  flap.lineTo(15, 7);
  flap.lineTo(12.5, 13.5);
  flap.closeSubpath();
  p.drawPath(flap);
}

void file(QPainter& p) {
  p.setPen(QPen(kPaperEdge, 0.8));
  p.setBrush(kPaper);
  QPainterPath page;
  page.moveTo(3.5, 1.5);
  page.lineTo(9.5, 1.5);
  page.lineTo(12.5, 4.5);
  page.lineTo(12.5, 14.5);
  page.lineTo(3.5, 14.5);
  page.closeSubpath();
  p.drawPath(page);
  p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
  p.setPen(QPen(kPaperEdge.lighter(130), 0.8));
  for (double y : {7.0, 9.0, 11.0}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

// The mark of a selected node: a green disc with a white tick.
void mark(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kMark);
  // Covers the lower right corner of the grid, so mark() has to run after the folder or the page
  // is drawn.
  p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
  p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(10.2, 12.1), QPointF(11.6, 13.5), QPointF(13.9, 10.5)}));
}

QPixmap draw(Image image, int size) {
  QPixmap pm(size, size);
  // A new pixmap's contents are undefined until it is filled.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // At size 24 the factor is 1.5, so grid point 4 lands on pixel 12.
  p.scale(size / 16.0, size / 16.0);
  switch (image) {
    case Image::ClosedFolder: closedFolder(p); break;
    case Image::OpenFolder: openFolder(p); break;
    case Image::File: file(p); break;
    case Image::SelectedFolder:
      openFolder(p);
      mark(p);
      break;
    case Image::SelectedFile:
      file(p);
      mark(p);
      break;
  }
  return pm;
}

}  // namespace

QIcon icon(Image image) {
  // Indexed by the value of Image, so a new enumerator needs a larger array.
  static QIcon cache[5];
  QIcon& i = cache[int(image)];
  if (i.isNull())
    for (int size : {16, 24, 32, 48}) {
      const QPixmap pm = draw(image, size);
      // Without a pixmap for the Selected mode Qt would derive one from the Normal pixmap and tint
      // it.
      i.addPixmap(pm, QIcon::Normal);
      i.addPixmap(pm, QIcon::Selected);  // the image itself tells the selection
    }
  return i;
}

Image imageFor(bool selected, bool hasChildren, bool topLevel, bool expanded) {
  // Selection is tested first and ignores the level: a top-level node without children shows a
  // folder, but the selected-file image once selected.
  if (selected) return hasChildren ? Image::SelectedFolder : Image::SelectedFile;
  if (topLevel || hasChildren) return expanded ? Image::OpenFolder : Image::ClosedFolder;
  return Image::File;
}

}  // namespace filetreeicons

FileTreeIconDelegate::FileTreeIconDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

void FileTreeIconDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // The base call fills the option from the model, so the icon is set after it to stay in force.
  QStyledItemDelegate::initStyleOption(option, index);
  const bool selected = option->state & QStyle::State_Selected;
  const bool children = index.model()->hasChildren(index);
  const bool expanded = view_ && view_->isExpanded(index);
  option->icon = filetreeicons::icon(filetreeicons::imageFor(selected, children, !index.parent().isValid(), expanded));
  // Without this flag the style would neither draw the icon nor leave room for it.
  option->features |= QStyleOptionViewItem::HasDecoration;
  if (option->decorationSize.width() < 16) option->decorationSize = QSize(16, 16);
}
