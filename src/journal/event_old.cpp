/*
 * Turns pages read from the device into ring slots, and the slots into rows for a grid and lines
 * for export. Each page is first written into the byte image in the journal store, then whole
 * records are copied from there into the slots, and the result tells the caller which address to
 * ask for next. Once the area is complete, the display is built from the slots starting at the
 * tail and handed to the table model.
 */
#include "journal/event_old.h"

#include <cstring>

#include "core/event_texts.h"

TOldPageStep storeOldPage(TJournalStore& j, int verPo, uint16_t A, const QByteArray& page) {
  TOldPageStep step;
  const int n = int(page.size());
  const auto* b = reinterpret_cast<const uint8_t*>(page.constData());
  if (verPo >= 54) {
    for (int k = 0; k < n; ++k)
      if (A + k < EVENT_SIZE) j.MEMORY_EVENTS[A + k] = b[k];
  } else {
    // d is the start of the current record in the image and i the position inside it. A 0xFF among
    // the first 12 bytes after the start is data; from position 12 on, three in a row end the
    // record. After 12 data bytes and FF FF FF, the first FF moves d on and the other two are
    // skipped as filler.
    int d = A, i = 0;
    auto isFF = [&](int k) { return k < n && b[k] == 0xFF; };
    for (int k = 0; k < n; ++k) {
      if (b[k] == 0xFF && i >= 12 && isFF(k + 1) && isFF(k + 2)) {
        d += EVENT_LENGHT;
        i = 0;
      } else if (b[k] == 0xFF && i == 0) {
        // filler before a record
      } else {
        if (d + i >= 0 && d + i < EVENT_SIZE) j.MEMORY_EVENTS[d + i] = b[k];
        ++i;
      }
    }
  }
  const int base = ((A / EVENT_LENGHT) % MAX_EVENT) * EVENT_LENGHT;
  // Slot numbers wrap round the ring, but the image offset does not: a record that would reach
  // past the image is left out.
  for (int s16 = 0; s16 < n / EVENT_LENGHT; ++s16) {
    const int s = (A / EVENT_LENGHT + s16) % MAX_EVENT;
    if (s < 127) step.lastSlot = s;
    const int from = base + EVENT_LENGHT * s16;
    if (from + EVENT_LENGHT <= EVENT_SIZE) std::memcpy(&j.EVENTSY[s], j.MEMORY_EVENTS + from, EVENT_LENGHT);
  }
  // With a 2048-byte image and 256-byte pages, address 1536 leads on to 1792, and 1792 ends the
  // read. Empty pages must be kept out by the caller, as they would give the same address again.
  if (A < EVENT_SIZE - n) {
    step.again = true;
    step.nextAddress = uint16_t((A + n) % EVENT_SIZE);
  } else {
    step.complete = true;
    step.nextAddress = 0;
  }
  return step;
}

namespace {

QString hex2(uint8_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

TOldDisplay REFRESHEVENTS(TJournalStore& j, uint8_t tail, bool btx, bool brx) {
  TOldDisplay out;
  j.EVENTSSTRLST.clear();
  j.EVENTSSTRLST << QStringLiteral("Номер; Дата; Время; Событие;");
  // One slot fewer than the ring holds is visited, so the slot just before the tail is not shown.
  for (int i = 0; i < MAX_EVENT - 1; ++i) {
    const TEVENT& e = j.EVENTSY[(i + tail) % MAX_EVENT];
    // Empty slots and events without a text take no row; the row is used
    // again by the next slot.
    QString text;
    const bool known = e.TIP & j.MASKEVENTS;
    if (known) {
      text = eventText(e, btx, brx);
      if (text.isEmpty()) continue;
    } else if (e.TIP == 0) {
      continue;
    }
    const TCLOCK& c = e.CLOCK;
    TOldRow row;
    // The grid shows the position in the ring, the export a running count that unknown events also
    // raise though they get no line. With known, unknown, empty and known slots the grid numbers
    // are 1, 2, 4 and the export numbers 1, 3.
    row.cells[0] = QString::asprintf("%3d", i + 1);
    row.cells[1] = QString::asprintf("%02u \\ %02u \\ %02u", unsigned(c.DAY), unsigned(c.MONTH), unsigned(c.YEAR));
    row.cells[2] = QString::asprintf("%02u : %02u : %02u.%03u", unsigned(c.HOUR), unsigned(c.MIN), unsigned(c.SEC),
                                     unsigned(c.MSEC.get()));
    if (known) {
      j.EVENTSSTRLST << QString::asprintf("%3d; ", out.rowsShown + 1) + row.cells[1] + QStringLiteral("; ") +
                            row.cells[2] + QStringLiteral("; ") + text + QStringLiteral("; ");
      row.cells[3] = std::move(text);
    } else {
      row.cells[3] = QStringLiteral("Неизвестное событие: тип = 0x") + hex2(e.TIP) + QStringLiteral(", код = 0x") +
                     hex2(e.EVENT) + QStringLiteral(", данные = 0x") + hex2(e.DATA);
    }
    out.rows.push_back(std::move(row));
    ++out.rowsShown;
  }
  return out;
}

int TOldEventModel::rowCount(const QModelIndex& parent) const {
  // gridRows counts the title row, which the view draws as a header. Without events it is 2,
  // leaving one blank row.
  return parent.isValid() ? 0 : d_.gridRows() - 1;
}
int TOldEventModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TOldEventModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The position "%3.0d" stands right-aligned.
  if (role == Qt::TextAlignmentRole && index.column() == 0) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  if (index.row() >= int(d_.rows.size())) return QString();  // the one empty row
  return d_.rows[size_t(index.row())].cells[size_t(index.column())];
}

QVariant TOldEventModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
  switch (section) {
    case 0: return QStringLiteral("Номер");
    case 1: return QStringLiteral("Дата");
    case 2: return QStringLiteral("Время");
    case 3: return QStringLiteral("Событие - \"Все события\"");
    default: return {};
  }
}

void TOldEventModel::setDisplay(const TOldDisplay& d) {
  beginResetModel();
  d_ = d;
  endResetModel();
}
