/*
 * Fills the records of the simulated unit with fixed sample values, choosing fields and lengths by
 * the firmware number in the profile. The parameter builders fill a packed record and return its
 * raw bytes; the transfer block joins configuration and commands at a fixed offset. The clock
 * functions convert between milliseconds and calendar fields, and samples take their time stamp
 * from them. Nothing here keeps state, so equal arguments give equal records.
 */
#include "sim_records.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>

TCLOCK clockFromMs(qint64 unitMs) {
  const QDateTime dt = QDateTime::fromMSecsSinceEpoch(unitMs, Qt::UTC);
  const QDate d = dt.date();
  const QTime t = dt.time();
  TCLOCK c;
  c.DAY = uint8_t(d.day());
  c.MONTH = uint8_t(d.month());
  // The record holds two digits of the year: times before 2000 are stored as 0, those after 2099
  // as 99.
  c.YEAR = uint8_t(qBound(0, d.year() - 2000, 99));
  c.HOUR = uint8_t(t.hour());
  c.MIN = uint8_t(t.minute());
  c.SEC = uint8_t(t.second());
  c.MSEC.set(uint16_t(t.msec()));
  return c;
}

std::optional<qint64> msFromClock(const TCLOCK& c) {
  // QDate would accept the year 2100, but the record counts only 0 to 99 from 2000, so larger
  // values are refused first.
  if (c.YEAR > 99 || c.MSEC.get() > 999) return std::nullopt;
  const QDate d(2000 + c.YEAR, c.MONTH, c.DAY);
  const QTime t(c.HOUR, c.MIN, c.SEC, c.MSEC.get());
  if (!d.isValid() || !t.isValid()) return std::nullopt;
  return QDateTime(d, t, Qt::UTC).toMSecsSinceEpoch();
}

namespace {

template <typename T>
QByteArray bytesOf(const T& rec) {
  // Copies the record's memory as it stands, so the field order and packing of T are the byte
  // layout the master reads.
  return QByteArray(reinterpret_cast<const char*>(&rec), int(sizeof(T)));
}

QByteArray txConfig(const SimProfile& p) {
  const int v = p.verPo;
  // Up to 5.1 the network address is part of this record. Later layouts leave it to the
  // local-network record, where buildLocalNet() puts the same 5 for a transmitter.
  if (p.oldConfLayout()) {
    TPARAMCONFTX_OLD c;
    c.QUANTIN = 2;
    c.BASECF = 1;
    c.TDLITCF = 20;
    c.HIGHFREQ = 1;  // "ВЧ-ЗАРНИК"
    c.TELEMEH = 1;
    c.CLOCKSNH = 1;
    c.SYMMETRLF = 1;
    c.NET485 = 1;
    c.COM232 = 1;
    c.NETADDR = 5;
    c.TIPRELEPA = 1;
    c.TIPRELEALARM = 1;
    c.LN_CHET = 1;
    if (v >= 51) c.TXTOBMK = 1;
    return bytesOf(c);
  }
  TPARAMCONFTX c;
  c.QUANTIN = 2;
  c.BASECF = 1;
  c.TDLITCF = 20;
  c.HIGHFREQ = 1;
  c.TELEMEH = 1;
  c.CLOCKSNH = 1;
  c.SYMMETRLF = 1;
  c.NET485 = 1;
  c.COM232 = 1;
  c.TIPRELEPA = 1;
  c.TIPRELEALARM = 1;
  c.TXTOBMK = 1;
  // The version tests add up: a 7.0 unit gets these fields and the one below.
  if (v >= 58) {
    c.TIMEBLKIN = 3;
    c.NOTENU2 = 1;
  }
  if (v >= 70) c.TAVTOREG = 15;
  return bytesOf(c);
}

QByteArray rxConfig(const SimProfile& p) {
  const int v = p.verPo;
  // As for the transmitter, the old layout holds the network address itself; 6 matches the
  // receiver's address in buildLocalNet().
  if (p.oldConfLayout()) {
    TPARAMCONFRX_OLD c;
    c.TIMERST = 3;
    c.QUANTOUT = 2;
    c.HIGHFREQ = 1;
    c.CLOCKSNH = 1;
    c.KORRSNH = 2;
    c.NET485 = 1;
    c.COM232 = 1;
    c.NETADDR = 6;
    c.TIPRELEPA = 1;
    c.TIPRELEALARM = 1;
    c.LN_CHET = 1;
    if (v >= 51) c.NEWKS = 1;
    return bytesOf(c);
  }
  TPARAMCONFRX c;
  c.TIMERST = 3;
  c.QUANTOUT = 2;
  c.HIGHFREQ = 1;
  c.CLOCKSNH = 1;
  c.KORRSNH = 2;
  c.NET485 = 1;
  c.COM232 = 1;
  c.TIPRELEPA = 1;
  c.TIPRELEALARM = 1;
  c.NEWKS = 1;
  c.REJM64K = 1;
  if (v >= 55) c.DLITOTSCF = 10;
  if (v >= 63) c.AVTOVVOD = 1;
  if (v >= 70) c.TAVTOREG = 15;
  return bytesOf(c);
}

QByteArray txCommands(const SimProfile& p) {
  TPARAMCOMMTX c;
  c.DELAY_ONPA = 5;
  c.DELAY_PA = 50;
  c.DELAY_OFFPA = 20;
  c.SYN_PA = 32;
  paSetPut(c.PA_BLOCK, 31, true);
  paSetPut(c.PA_LONG, 1, true);
  paSetPut(c.PA_LONG, 17, true);
  paSetPut(c.PA_CRETR, 2, true);
  // The two frequency tables run in opposite directions: the first entry is 1 in one and SIZE_PA
  // in the other. TZKPA repeats 0, 10, 20, 30.
  for (int i = 0; i < SIZE_PA; ++i) {
    c.FREQ1PA[i] = uint8_t(i + 1);
    c.FREQ2PA[i] = uint8_t(SIZE_PA - i);
    c.TZKPA[i] = uint8_t((i % 4) * 10);
  }
  c.TMAX_LONGPA = 5;
  // Each firmware gets the leading part of the full record, with the length that paramBlockCount()
  // also counts on.
  return bytesOf(c).left(txCommandBytes(p.verPo));
}

QByteArray rxCommands() {
  TPARAMCOMMRX c;
  c.DELAY_ONPA = 3;
  c.DELAY_PA = 60;
  c.SYN_PA = 32;
  paSetPut(c.PA_LONG, 1, true);
  for (int i = 0; i < 4; ++i) c.PA_CCHAN[i] = 0xFF;
  paSetPut(c.PA_CRETR, 3, true);
  for (int i = 0; i < SIZE_PA; ++i) {
    c.FREQ1PA[i] = uint8_t(i + 1);
    c.FREQ2PA[i] = uint8_t(SIZE_PA - i);
    c.RELETOPA[i] = uint8_t(i + 1);
    c.TIMEOFFRELE[i] = 50;
    c.SMPRCOMCS[i] = uint8_t(i + 1);
  }
  return bytesOf(c);
}

}  // namespace

QByteArray buildParamBlock(const SimProfile& p) {
  QByteArray block(PARAM_BLOCK_COMM_OFFSET, '\0');
  const QByteArray conf = p.isTx() ? txConfig(p) : rxConfig(p);
  // Replaces as many bytes as it inserts, so the block keeps its length and the commands start
  // exactly at PARAM_BLOCK_COMM_OFFSET. This holds only while the configuration is no longer than
  // that offset.
  block.replace(0, conf.size(), conf);
  block.append(p.isTx() ? txCommands(p) : rxCommands());
  return block;
}

QByteArray buildLocalNet(const SimProfile& p) {
  const int v = p.verPo;
  if (!p.hasLocalNet()) return {};
  TPARAMLNET l;
  // The same addresses as in the old configuration records, 5 for a transmitter and 6 for a
  // receiver.
  l.NETADDR = p.isTx() ? 5 : 6;
  l.PROFILLN = 0;
  l.SINHRLN = 1;
  l.CNTADRASDU = 1;
  l.LN_CHET = 1;
  if (v >= 58) {
    l.LN_TDK_1 = 1;
    l.LN_TDK_2 = 2;
    l.CNTCAUSE = 1;
    l.CNTADRROBJ = 2;
  }
  if (v >= 62) l.TIPTIMETDK1 = 1;
  if (v >= 63) {
    l.TIPANSWITRG = 2;
    l.CLS2POIZM = 1;
  }
  if (v >= 64) l.CNTADDRDL = 1;
  // The whole record is returned for each firmware that has one; the length a version reports is
  // set in buildStructLengths().
  return bytesOf(l);
}

TPARAMTCP buildParamTcp() {
  TPARAMTCP t;
  const uint8_t mac[6] = {0x02, 0x5A, 0x4C, 0x50, 0x00, 0x17};
  std::memcpy(t.MACADDR, mac, 6);
  const uint8_t ip[4] = {192, 168, 1, 100}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1};
  std::memcpy(t.IPADDR, ip, 4);
  std::memcpy(t.NETMASK, mask, 4);
  std::memcpy(t.GATEADDR, gw, 4);
  return t;
}

TLENGTHSTRUCTS buildStructLengths(const SimProfile& p) {
  const int v = p.verPo;
  TLENGTHSTRUCTS s;
  // The lengths of both kinds are filled in whatever the unit's own kind is, each one greater than
  // the record. Without a local network ln is 0 and the reported value is 1.
  s.TXLENGTHCONFIG = uint8_t((v >= 70 ? LENGHT_CONF_TX_V70 : v >= 58 ? LENGHT_CONF_TX_V58 : LENGHT_CONF_TX) + 1);
  s.TXLENGTHCOMMAND = uint8_t(txCommandBytes(v) + 1);
  s.RXLENGTHCONFIG = uint8_t((v >= 70 ? LENGHT_CONF_RX_V70
                              : v >= 63 ? LENGHT_CONF_RX_V63
                              : v >= 58 ? LENGHT_CONF_RX_V58
                                        : LENGHT_CONF_RX) + 1);
  s.RXLENGTHCOMMAND = uint8_t(LENGHT_COMM_RX + 1);
  // From 6.3 on the firmware keeps the whole 13-byte local-network record.
  const int ln = v >= 63 ? SIZE_PARAM_LNET : v >= 62 ? MAX_PARAM_LNET_V62 : v >= 58 ? MAX_PARAM_LNET_V58
                                                 : v >= 52 ? MAX_PARAM_LNET_V52 : 0;
  s.TXLENGTHLOCNET = uint8_t(ln + 1);
  s.RXLENGTHLOCNET = uint8_t(ln + 1);
  s.TXMAXEVSYS = 14;
  s.RXMAXEVSYS = 14;
  return s;
}

TPIX buildSample(int index, qint64 unitMs, SimKind kind) {
  const TCLOCK c = clockFromMs(unitMs);
  TPIX s;
  s.NUM.set(uint16_t(index + 1));
  // Seconds and milliseconds share this field: 59 s and 999 ms give 59999, which still fits 16
  // bits.
  s.CP56.MSEC.set(uint16_t(c.SEC * 1000 + c.MSEC.get()));
  s.CP56.MIN = c.MIN;
  s.CP56.HOUR = c.HOUR;
  s.CP56.DAY = c.DAY;
  s.CP56.MONTH = c.MONTH;
  s.CP56.YEAR = c.YEAR;
  // Runs from -20 to 20 and depends on the index alone. Index 0 gives -20, so a transmitter sample
  // has U_LF 3940 and I_LF 46; index 1 gives 17, so they are 4051 and 53.
  const int wobble = (index * 37) % 41 - 20;
  if (kind == SimKind::Tx) {
    s.U_LF.set(uint16_t(4000 + wobble * 3));
    s.I_LF.set(uint16_t(50 + wobble / 5));
    s.U_PRM.set(0);
  } else {
    s.U_LF.set(0);
    s.I_LF.set(0);
    s.U_PRM.set(uint16_t(123 + wobble));
  }
  // Comes last, because the checksum has to cover the finished fields.
  setPixCrc(reinterpret_cast<uint8_t*>(&s));
  return s;
}
