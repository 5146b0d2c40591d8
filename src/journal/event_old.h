#pragma once
// The old journal of firmware below 7.0: pages of the 2048-byte ring image,
// the ring slots, and the rows of its display with the export lines.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

#include "core/journal_store.h"

// Outcome of one "rdEvent" page.
struct TOldPageStep {
  bool again = false;        // ask for the next page at once
  uint16_t nextAddress = 0;  // begin address of the next request
  bool complete = false;     // the whole area is in
  int lastSlot = -1;         // highest slot shown on the progress bar (below 127), -1 none
};

// Stores one page read from begin address A (below firmware 5.4 the page is
// unpacked around runs of 0xFF; bytes that would land past the image are
// dropped) and copies the slots.
TOldPageStep storeOldPage(TJournalStore& j, int verPo, uint16_t A, const QByteArray& page);

// One drawn row of the old display.
struct TOldRow {
  std::array<QString, 4> cells;
};

// REFRESHEVENTS: the rows from the ring starting at tail, and EVENTSSTRLST.
// rowsShown is N (unknown-type rows included).
struct TOldDisplay {
  std::vector<TOldRow> rows;
  int rowsShown = 0;
  int gridRows() const { return rowsShown > 0 ? rowsShown + 1 : 2; }
};
TOldDisplay REFRESHEVENTS(TJournalStore& j, uint8_t tail, bool btx, bool brx);

// The grid of the old journal window.
class TOldEventModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TOldEventModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
  void setDisplay(const TOldDisplay& d);
  // Rows of the grid, the title row included (what the save rule looks at).
  int gridRows() const { return d_.gridRows(); }
  const TOldDisplay& display() const { return d_; }

 private:
  TOldDisplay d_;
};
