/*
 * Holds the measurement samples for a table view and turns them into display rows only when a cell
 * or the row list is asked for. setSamples and clear swap the data inside a model reset and set
 * the flag by which rows() knows whether formatting is still due. Both data and findRows read
 * through cell, so a search matches the same text the view shows.
 */
#include "journal/pix_model.h"

namespace {

struct ColumnDef {
  const char* caption;
  int width;
};
// Indexed by the Column enum, so the entries must stand in its order.
const ColumnDef kColumns[PixModel::ColumnCount] = {
    {"Номер среза", 0}, {"Дата", 120}, {"Время", 150}, {"Uлф, В", 90},
    {"Iлф, А", 90},     {"Uпрм, В", 90}, {"Контроль CRC", 261},
};

}  // namespace

QString PixModel::columnCaption(int column) {
  return column >= 0 && column < ColumnCount ? QString::fromUtf8(kColumns[column].caption) : QString();
}

int PixModel::columnWidth(int column) { return column >= 0 && column < ColumnCount ? kColumns[column].width : 0; }

void PixModel::setSamples(const QVector<TPIX>& list, const QLocale& locale) {
  beginResetModel();
  samples_ = list;
  locale_ = locale;
  rows_.clear();
  // An empty list has nothing to format, so its empty rows_ already counts as made.
  rowsMade_ = list.isEmpty();
  endResetModel();
}

void PixModel::clear() {
  beginResetModel();
  samples_.clear();
  rows_.clear();
  rowsMade_ = true;
  endResetModel();
}

// Const for its callers, yet it fills the mutable cache. The first call after setSamples formats
// the whole list.
const QVector<pix::PixRow>& PixModel::rows() const {
  if (!rowsMade_) {
    rows_ = pix::pixRows(samples_, locale_);
    rowsMade_ = true;
  }
  return rows_;
}

int PixModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(samples_.size()); }

int PixModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString PixModel::cell(int r, int column) const {
  // Tested against samples_ because rows_ may still be empty here; the indexing below relies on
  // pixRows giving one row per sample.
  if (r < 0 || r >= samples_.size()) return QString();
  const pix::PixRow& row = rows()[r];
  switch (column) {
    case ColNum: return row.caption;
    case ColDate: return row.date;
    case ColTime: return row.time;
    case ColU: return row.u;
    case ColI: return row.i;
    case ColUprm: return row.uprm;
    case ColCrc: return row.crc;
    default: return QString();
  }
}

QVariant PixModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return cell(index.row(), index.column());
  // A constant answer: the first column shows an empty check box with no stored state behind it.
  if (role == Qt::CheckStateRole && index.column() == ColNum) return Qt::Unchecked;
  if (role == Qt::TextAlignmentRole && index.column() >= ColU && index.column() <= ColUprm)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant PixModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return columnCaption(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

QList<int> PixModel::findRows(const QString& text, int column) const {
  QList<int> out;
  const QString needle = text.toLower();
  // Every string contains the empty string, so empty text returns every row.
  for (int r = 0; r < samples_.size(); ++r)
    if (cell(r, column).toLower().contains(needle)) out << r;
  return out;
}
