// The exchange log of the link: one text line per event of an exchange, with
// the frames dumped in hexadecimal.
#include <QTime>
#include <algorithm>

#include "link/link_mb.h"

namespace {

QString hex2(unsigned v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
QString hex4(unsigned v) { return QStringLiteral("%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

void TLink_mb::WRITE_STR(const QString& S) {
  if (keepLog) LIST_LINK.append(S);
  if (onLogLine) {
    auto f = onLogLine;
    f(S);
  }
}

void TLink_mb::clearLog() { LIST_LINK.clear(); }

void TLink_mb::CLEAR_STR(QStringList& LIST) {
  if (LIST.size() >= MAX_LIST) LIST = LIST.mid(LIST.size() - MIN_LIST);
}

QString TLink_mb::timeStamp(const QTime& t) {
  return QStringLiteral("[  time :  ") + QString::number(t.hour()) + QLatin1Char(':') + QString::number(t.minute()) +
         QLatin1Char(':') + QString::number(t.second()) + QLatin1Char('.') + QString::number(t.msec()) +
         QStringLiteral("  ]");
}

QString TLink_mb::REGISTER_TIME() const { return timeStamp(QTime::currentTime()); }

QString TLink_mb::headerText(const TRequest_bus& r, uint8_t code, uint16_t count) const {
  return QStringLiteral("( Идент. № ") + r.ID + QStringLiteral(",  станция № ") + QString::number(r.ADRESS) +
         QStringLiteral(",  код функции ") + hex2(code) + QStringLiteral("h,    адрес обращения ") +
         hex4(r.BEG_ADRESS) + QStringLiteral("h,    кол-во байт ") + QString::number(count) +
         QStringLiteral(",    важность ") + QString::number(r.COUNT_REPEAT) + QStringLiteral(" )");
}

// Twenty bytes to a line; then the pending (possibly empty) line and an empty line.
// Twenty bytes a line, each as "XXh  ". Built in place: a page of samples
// gives some fifty lines, and every reply is logged.
void TLink_mb::writeDump(const uint8_t* data, int n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr int kPerLine = 20, kCell = 5;
  char buf[kPerLine * kCell];
  int used = 0;
  for (int i = 0; i < n; ++i) {
    char* c = buf + used;
    c[0] = kDigits[data[i] >> 4];
    c[1] = kDigits[data[i] & 0xF];
    c[2] = 'h';
    c[3] = c[4] = ' ';
    used += kCell;
    if (used == kPerLine * kCell) {
      WRITE_STR(QString::fromLatin1(buf, used));
      used = 0;
    }
  }
  WRITE_STR(QString::fromLatin1(buf, used));
  WRITE_STR(QString());
}

void TLink_mb::REGISTERNEWREQ() {
  if (!logging()) return;
  const TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  WRITE_STR(REGISTER_TIME() + QStringLiteral("    Запрос сетевой ШД:  ") + headerText(r, r.CODE_FUNC, r.COUNT_BYTE));
  WRITE_STR(QString());
}

void TLink_mb::REGISTEROURKADR() {
  if (!logging()) return;
  CLEAR_STR(LIST_LINK);
  const TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  WRITE_STR(REGISTER_TIME() + QStringLiteral("    Передача:   ") + headerText(r, r.CODE_FUNC, r.COUNT_BYTE));
  const int h = headerLength();
  const int n = std::min(h + int(LENGTH_DATA_PRD) + 2, KADR_SIZE);
  if (r.ID == QLatin1String("wrVivod")) {
    // The data of the out-of-service write is the service code: never logged.
    // Its CRC is left out too: over a known header it gives the code away.
    writeDump(KADR_PRD, h);
  } else {
    writeDump(KADR_PRD, n);
  }
}

void TLink_mb::REGISTERRESIVEKADR() {
  if (!logging()) return;
  if (CURRENT_COUNT == 0) return;
  const TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  WRITE_STR(REGISTER_TIME() + QStringLiteral("   Прием:   ") + headerText(r, CODE_FUNC_PRM, LENGTH_DATA_PRM));
  int n = std::min(int(CURRENT_COUNT) + 1, KADR_SIZE);
  // The unit acknowledges the out-of-service write with no data; whatever
  // follows the reply header there (a line that echoes the request carries
  // the service code) is not logged.
  if (r.ID == QLatin1String("wrVivod")) n = std::min(n, replyDataOffset());
  writeDump(KADR_PRM, n);
}
