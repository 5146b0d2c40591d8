#pragma once
// The version-7 journal list as a table model: number, date and time, type,
// description. Sorting by column clicks and the text search work on keys
// made once per display, so that a list of 100 000 events stays instant.
#include <QAbstractTableModel>
#include <array>
#include <vector>

#include "core/event_view.h"

class TEventListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int MAX_SORT = 5;
  enum Column { ColNumber = 0, ColDateTime = 1, ColType = 2, ColText = 3, ColCount = 4 };

  explicit TEventListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Shows a display (one reset of the view).
  void setDisplay(const TEvDisplay& d);
  void clear();
  const TEvDisplay& display() const { return d_; }

  // Cell text as the list shows it.
  QString cellText(int row, int column) const;

  // A click on column k: sorts ascending, or descending when SORT_INDEX[k]
  // is set, then inverts SORT_INDEX[k].
  void columnClick(int k);
  int COLNUM = 0;
  std::array<bool, MAX_SORT + 1> SORT_INDEX{};

  // Rows whose cell of column (0 number, 3 description) contains the text,
  // letter case ignored.
  std::vector<int> FINDANDSELECTITEMS(const QString& text, int column) const;

 private:
  void buildKeys();
  TEvDisplay d_;
  std::vector<int> order_;            // row -> index into d_
  std::vector<uint64_t> numKey_, dateKey_;
  std::vector<uint32_t> descRank_;    // by descId
  std::vector<char> checked_;         // by index into d_
};
