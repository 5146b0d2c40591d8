/*
 * Serves a journal display to a table view through order_, a row-to-event permutation that the
 * sorting rearranges while the events in d_ stay where they are. Loading a display rebuilds the
 * permutation, the tick marks and one integer sort key per event together, so these arrays keep
 * matching sizes. Cell reads, ticks and searches go from row through order_ to the event. A column
 * click sorts only the permutation by those keys and then moves the view's persistent indexes
 * along.
 */
#include "journal/event_model.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string_view>

#include "core/event_core.h"

namespace {

const char* const kHeaders[] = {"№ События", "Дата и время", "Тип", "Описание события"};

// The number text as a big-endian byte string: integer order is the
// ordinal order of the texts.
uint64_t numberKey(int n) {
  // Digits are produced last first, padded to four and turned round, and the first eight
  // characters fill the key from its top byte. Unused bytes stay 0, so a text sorts before its own
  // extensions. Text order differs from numeric order: 10000 comes before 9999, because '1' is
  // below '9'.
  char t[12];
  int len = 0;
  unsigned v = unsigned(n < 0 ? 0 : n);
  char rev[12];
  do {
    rev[len++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  while (len < 4) rev[len++] = '0';
  for (int i = 0; i < len; ++i) t[i] = rev[len - 1 - i];
  uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = (k << 8) | (i < len ? uint8_t(t[i]) : 0);
  return k;
}

// Ordinal order of the date-and-time text: an empty date (leading blanks)
// sorts before any date, an empty time before any time.
uint64_t dateKey(const TCLOCK& c) {
  const bool dv = CHECK_DAY(c.DAY, c.MONTH, c.YEAR);
  const bool tv = c.HOUR <= 23 && c.MIN <= 59 && c.SEC <= 59 && c.MSEC.get() <= 999;
  const uint64_t date = dv ? uint64_t((2000 + c.YEAR) * 10000 + c.MONTH * 100 + c.DAY) : 0;
  const uint64_t time = tv ? uint64_t(((c.HOUR * 100 + c.MIN) * 100 + c.SEC) * 1000 + c.MSEC.get()) : 0;
  // Each part has room for its largest value: the date stays below 100000000 and the time below
  // 1000000000, so no field spills into the one above. For 15 March 2024, 08:05:09.007 the date
  // part is 120240315, doubled plus one is 240480631, and the key is 240480631080509007.
  return (((dv ? 1 : 0) * 100000000ull + date) * 2 + (tv ? 1 : 0)) * 1000000000ull + time;
}

}  // namespace

TEventListModel::TEventListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TEventListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(order_.size()); }
int TEventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount; }

QString TEventListModel::cellText(int row, int column) const {
  if (row < 0 || row >= int(order_.size())) return QString();
  const size_t i = size_t(order_[size_t(row)]);
  switch (column) {
    case ColNumber: return evNumberText(d_.number[i]);
    case ColDateTime: return evDateTimeText(d_.ev[i].CLOCK);
    case ColType: return d_.typeText(int(i));
    case ColText: return d_.descs[int(d_.descId[i])];
    default: return QString();
  }
}

QVariant TEventListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return cellText(index.row(), index.column());
  if (role == Qt::CheckStateRole && index.column() == 0)
    return checked_[size_t(order_[size_t(index.row())])] ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool TEventListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
  // The tick is stored by event, not by row, so it stays with its event after a sort. A value
  // other than Qt::Checked clears it.
  checked_[size_t(order_[size_t(index.row())])] = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant TEventListModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (o == Qt::Horizontal && section >= 0 && section < ColCount) return QString::fromUtf8(kHeaders[section]);
  return {};
}

Qt::ItemFlags TEventListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

void TEventListModel::buildKeys() {
  const size_t n = d_.ev.size();
  order_.resize(n);
  std::iota(order_.begin(), order_.end(), 0);
  checked_.assign(n, 0);
  numKey_.resize(n);
  dateKey_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    numKey_[i] = numberKey(d_.number[i]);
    dateKey_[i] = dateKey(d_.ev[i].CLOCK);
  }
  // Ordinal rank of each distinct description.
  std::vector<uint32_t> ids(size_t(d_.descs.size()));
  std::iota(ids.begin(), ids.end(), 0u);
  std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
    return QString::compare(d_.descs[int(a)], d_.descs[int(b)], Qt::CaseSensitive) < 0;
  });
  descRank_.assign(ids.size(), 0);
  // Inverts the sorted list into a lookup by id: for the texts "b", "a" the sorted ids are 1, 0,
  // so descRank_ becomes 1, 0. Sorting rows then compares integers instead of strings.
  for (size_t r = 0; r < ids.size(); ++r) descRank_[ids[r]] = uint32_t(r);
}

void TEventListModel::setDisplay(const TEvDisplay& d) {
  beginResetModel();
  d_ = d;
  buildKeys();
  endResetModel();
}

void TEventListModel::clear() {
  beginResetModel();
  d_.clear();
  buildKeys();
  endResetModel();
}

void TEventListModel::columnClick(int k) {
  if (k < 0 || k >= ColCount) return;
  COLNUM = k;
  // The direction is remembered per column and survives setDisplay, so the first click after
  // loading a new display may sort descending.
  const bool desc = SORT_INDEX[size_t(k)];
  // The four type texts differ in their first letter.
  uint64_t typeKey[4];
  for (int p = 0; p < 4; ++p) typeKey[p] = evTypeText(p).at(0).unicode();
  auto key = [&](int i) -> uint64_t {
    switch (k) {
      case ColNumber: return numKey_[size_t(i)];
      case ColDateTime: return dateKey_[size_t(i)];
      case ColText: return descRank_[d_.descId[size_t(i)]];
      case ColType: return typeKey[d_.rowPage(i)];
      default: return 0;
    }
  };
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  std::vector<int> oldOrder = order_;
  // The sort starts from the current order and is stable, so ties keep their earlier arrangement:
  // a click on date and then on type leaves each type in date order. Descending uses its own
  // comparison, since reversing an ascending result would turn the ties round too.
  if (desc)
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return key(a) > key(b); });
  else
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return key(a) < key(b); });
  if (!before.isEmpty()) {
    std::vector<int> rowOf(order_.size());
    // Selections must follow their events. If the order goes from 0, 1, 2 to 2, 0, 1, an index on
    // row 2 leads through oldOrder to event 2, whose rowOf is now 0.
    for (size_t r = 0; r < order_.size(); ++r) rowOf[size_t(order_[r])] = int(r);
    QModelIndexList after;
    for (const QModelIndex& p : before) after << index(rowOf[size_t(oldOrder[size_t(p.row())])], p.column());
    changePersistentIndexList(before, after);
  }
  emit layoutChanged();
  SORT_INDEX[size_t(k)] = !SORT_INDEX[size_t(k)];
}

std::vector<int> TEventListModel::FINDANDSELECTITEMS(const QString& text, int column) const {
  std::vector<int> rows;
  const QString needle = text.toLower();
  if (column == ColText) {
    // Each entry of descs is lowered and searched once, and the rows only look up the result by
    // id.
    std::vector<char> hit(size_t(d_.descs.size()));
    for (int i = 0; i < d_.descs.size(); ++i) hit[size_t(i)] = d_.descs[i].toLower().contains(needle);
    for (size_t r = 0; r < order_.size(); ++r)
      if (hit[d_.descId[size_t(order_[r])]]) rows.push_back(int(r));
  } else if (column == ColNumber) {
    // Formats into a stack buffer to spare a string per row; "12" finds 0012, 0120 and 1234. The
    // rows returned are positions in the current order and go stale with the next sort or display.
    const QByteArray n = needle.toUtf8();
    for (size_t r = 0; r < order_.size(); ++r) {
      char buf[16];
      const int len = std::snprintf(buf, sizeof buf, "%04d", d_.number[size_t(order_[r])]);
      if (std::string_view(buf, size_t(len)).find(std::string_view(n.constData(), size_t(n.size()))) !=
          std::string_view::npos)
        rows.push_back(int(r));
    }
  } else {
    for (size_t r = 0; r < order_.size(); ++r)
      if (cellText(int(r), column).toLower().contains(needle)) rows.push_back(int(r));
  }
  return rows;
}
