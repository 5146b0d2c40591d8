// Writes the seed corpora of the fuzz targets from what the simulated unit
// answers and what the program's own file routines write:
//   fuzz_seeds DIR   -> DIR/<target>/<name>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/archive_zip.h"
#include "common/crc16.h"
#include "common/ini_file.h"
#include "journal/event_old.h"
#include "journal/journal_files.h"
#include "journal/pix_list.h"
#include "params/config_xml.h"
#include "sim_unit.h"

namespace {

// Set once in main from the first argument, before the first call of put, which builds each seed's
// path from it.
QString root;
// Counts seeds whose bytes went out in full. main prints it and takes its exit code from it.
int written = 0;

// Creates the target's subfolder when it is needed and replaces a seed of the same name, so a
// second run into the same DIR refreshes it. A failed open or a short write raises no error: the
// seed is just not counted.
void put(const char* target, const QString& name, const QByteArray& bytes) {
  const QString dir = root + QLatin1Char('/') + QLatin1String(target);
  QDir().mkpath(dir);
  QFile f(dir + QLatin1Char('/') + name);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()) ++written;
}

// A request frame in the 2/2 layout, CRC high byte first.
QByteArray request(uint8_t station, uint8_t func, uint16_t addr, uint16_t count, const QByteArray& data = {}) {
  QByteArray b;
  b.append(char(station));
  b.append(char(func));
  b.append(char(addr >> 8));
  b.append(char(addr & 0xFF));
  b.append(char(count >> 8));
  b.append(char(count & 0xFF));
  b += data;
  // The CRC covers everything appended so far, so it has to be computed after the data and before
  // its own two bytes.
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
  b.append(char(crc >> 8));
  b.append(char(crc & 0xFF));
  return b;
}

// Data bytes of a reply frame in the 2/2 layout.
QByteArray replyData(const QByteArray& reply) {
  // Six bytes is the least a reply can have here: four before the data and two after it. Anything
  // shorter, an empty reply included, gives empty data, which callers treat as "no answer". The
  // length stands in bytes 2 and 3, high byte first: 00 F0 gives 240 bytes, taken from offset 4.
  if (reply.size() < 6) return {};
  const int n = (uint8_t(reply[2]) << 8) | uint8_t(reply[3]);
  return reply.mid(4, n);
}

// Low byte first, the opposite of request(): 896 (0x0380) becomes 80 03 here and 03 80 in a frame.
// fuzz::Bytes::u16 reads numbers in this order.
void le16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}

// Frame receiver input: request description, then the reply in chunks.
void frameSeed(const QString& name, uint8_t mode, uint8_t station, uint8_t func, uint16_t addr, uint16_t count,
               const QByteArray& reply, int chunk) {
  QByteArray b;
  b.append(char(2));
  b.append(char(2));
  b.append(char(mode));
  b.append(char(station));
  b.append(char(func));
  le16(b, addr);
  le16(b, count);
  b.append(char(1));
  b.append(char(3));
  // Each piece is preceded by its length in one byte, so chunk must lie between 1 and 255; with 0
  // the loop would not advance. The last piece may be shorter: 8 bytes with chunk 3 go out as 3, 3
  // and 2.
  for (int i = 0; i < reply.size(); i += chunk) {
    const QByteArray part = reply.mid(i, chunk);
    b.append(char(part.size()));
    b += part;
  }
  put("frame", name, b);
}

}  // namespace

// Asks two simulated units first and reuses their replies: the parameter block feeds the frame,
// params, zip and config seeds, the FRAM page the frame seed and both pix seeds. A change to one
// of those requests therefore changes several corpora.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  root = QString::fromLocal8Bit(argv[1]);
  // A fixed moment instead of the clock, so the date-time stored in the journal files does not
  // depend on the day of the run.
  const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));

  SimOptions txo;
  txo.kind = SimKind::Tx;
  txo.version = QStringLiteral("7.0");
  txo.eventIntervalMs = 0;
  txo.framSamples = 20;
  SimUnit tx(txo);
  SimOptions rxo;
  rxo.kind = SimKind::Rx;
  rxo.version = QStringLiteral("5.8");
  rxo.eventIntervalMs = 0;
  SimUnit rx(rxo);

  // ---- frame receiver: context, parameter block, journal block, FRAM page, a write, a refusal
  const QByteArray ctx = tx.handleFrame(request(1, 73, 0, 108));
  frameSeed("context", 0, 1, 73, 0, 108, ctx, 40);
  const QByteArray par = tx.handleFrame(request(1, 73, 144, 145));
  frameSeed("param_tx", 0, 1, 73, 144, 145, par, 255);
  const QByteArray fram = tx.handleFrame(request(1, 89, 64, 256));
  frameSeed("fram", 0, 1, 89, 64, 256, fram, 100);
  const QByteArray wr = tx.handleFrame(request(1, 67, 896, 8, QByteArray(8, '\x01')));
  frameSeed("write", 1, 1, 67, 896, 8, wr, 3);
  // Function 75 is the journal read used on the 7.0 transmitter further down; here it goes to the
  // 5.8 receiver.
  const QByteArray refused = rx.handleFrame(request(1, 75, 0, 256));
  frameSeed("refused", 0, 1, 75, 0, 256, refused, 5);
  // The length 3 is given explicitly because the text begins with a zero byte, where a plain C
  // string would end. With chunk 17 the first piece holds the 3 stray bytes and the first 14 of
  // the reply.
  frameSeed("garbage_then_context", 0, 1, 73, 0, 108, QByteArray("\x00\x7f\x55", 3) + ctx, 17);

  // ---- measurement pages (mode byte 0: a page as the unit sends it)
  put("pix", QStringLiteral("fram_page64"), QByteArray(1, '\0') + replyData(fram));

  // ---- parameter replies and the event streams
  auto paramSeed = [](const QString& name, int ver, int block, uint16_t expected, const QByteArray& data) {
    QByteArray b;
    b.append(char(ver));
    b.append(char(block));
    le16(b, expected);
    // A zero here sends the params target down its decoding branch instead of the file one.
    b.append(char(0));
    // The file kind, not used when decoding but still read by the target; without it the first
    // byte of the reply would be taken for it.
    b.append(char(0));
    put("params", name, b + data);
  };
  paramSeed("tx70", 70, 0, 145, replyData(par));
  paramSeed("rx58", 58, 1, 207, replyData(rx.handleFrame(request(1, 73, 144, 207))));
  paramSeed("ln70", 70, 2, 13, replyData(tx.handleFrame(request(1, 73, 592, 13))));
  paramSeed("tcp70", 70, 3, 18, replyData(tx.handleFrame(request(250, 74, 0, 18))));

  TJournalStore j;
  j.yearNow = 2026;
  QByteArray v7;
  tx.handleFrame(request(1, 86, 0, 1, QByteArray(1, '\x01')));  // all events
  for (int page = 0; page < 3; ++page) {
    for (int block = 0; block < 8; ++block) {
      // The journal goes in the high byte of the address and the block in the low one: page 2,
      // block 3 is 515.
      const QByteArray d = replyData(tx.handleFrame(request(1, 75, uint16_t(page * 256 + block), 240)));
      // Ends this journal only; the next page is still asked for.
      if (d.isEmpty()) break;
      v7.append(char(page));
      v7.append(char(d.size()));
      v7 += d;
      // The same bytes are also unpacked into j, which the version-7 journal files are written
      // from later. The unpacker belongs to j and carries its state from byte to byte, so blocks
      // must be fed in the order they were read.
      TEventSink sink{&j.EVENTS[page], &j.EVENTS_ALL, 2026};
      for (char c : d) UNPACK_VECT_EVENT(j.UNPACKER, uint8_t(c), sink);
    }
  }
  put("event", QStringLiteral("v7_tx70"), v7);
  for (int p = 0; p < 3; ++p) j.EVENTSREAD[p] = j.EVENTS[p];
  QByteArray old;
  old.append(char(4));   // a receiver
  // The byte is 40 less than the firmware number: 18 for 58 here, 10 for 50 in the transmitter's
  // seed below.
  old.append(char(18));  // firmware 5.8
  old.append(char(0));   // tail
  TJournalStore jo;
  // Sixteen pages of 128 bytes cover the 2048-byte ring. Each is stored as address, length and
  // data; an empty reply leaves a record of length 0 and the walk goes on.
  for (uint16_t a = 0; a < 2048; a += 128) {
    const QByteArray page = replyData(rx.handleFrame(request(1, 74, a, 128)));
    le16(old, a);
    old.append(char(page.size()));
    old += page;
    // Keeps the ring in jo as well, for the old-format journal file below.
    storeOldPage(jo, 58, a, page);
  }
  put("event_old", QStringLiteral("old_rx58"), old);
  // Firmware before 5.4 sends its ring with filler bytes between records.
  SimOptions t5o;
  t5o.kind = SimKind::Tx;
  t5o.version = QStringLiteral("5.0");
  t5o.eventIntervalMs = 0;
  SimUnit tx5(t5o);
  QByteArray old5;
  old5.append(char(2));   // a transmitter
  old5.append(char(10));  // firmware 5.0
  old5.append(char(3));   // tail
  for (uint16_t a = 0; a < 2048; a += 128) {
    const QByteArray page = replyData(tx5.handleFrame(request(1, 74, a, 128)));
    le16(old5, a);
    old5.append(char(page.size()));
    old5 += page;
  }
  put("event_old", QStringLiteral("old_tx50"), old5);

  // ---- journal files of both kinds
  put("journal_file", QStringLiteral("events_v7_tx.br"), eventsV7FileBytes(j, 70, now));
  // Exactly one of the two kind flags is set, as the journal target demands of an accepted old
  // file.
  put("journal_file", QStringLiteral("events_rx.br"), eventsOldFileBytes(jo, 58, 0, false, true, now));
  // Saved on the morning the clocks go forward in the target's time zone.
  put("journal_file", QStringLiteral("events_v7_dst.br"),
      eventsV7FileBytes(j, 70, QDateTime(QDate(2026, 3, 29), QTime(10, 0, 5, 250))));

  // ---- settings files and a ZIP archive, as the program writes them
  QTemporaryDir tmp;
  IniFile ini;
  // The settings target asks by name for tcp_port, ethernet and the serial port, so those keys
  // must keep their spelling here.
  ini.writeString(QStringLiteral("main_form"), QStringLiteral("tcp_addr"), QStringLiteral("127.0.0.1"));
  ini.writeInteger(QStringLiteral("main_form"), QStringLiteral("tcp_port"), 502);
  ini.writeBool(QStringLiteral("main_form"), QStringLiteral("ethernet"), true);
  ini.writeString(QStringLiteral("serial"), QStringLiteral("port"), QStringLiteral("ttyUSB0"));
  ini.save(tmp.filePath(QStringLiteral("config.ini")));
  QFile cfg(tmp.filePath(QStringLiteral("config.ini")));
  if (cfg.open(QIODevice::ReadOnly)) put("ini", QStringLiteral("config.ini"), cfg.readAll());

  const QString folder = tmp.filePath(QStringLiteral("Params_1_2026_12_15__10_00_00_zarnik-tx_70"));
  QDir().mkpath(folder);
  // All three files get the same first 40 bytes of the transmitter's parameter reply; only their
  // names differ.
  for (const char* n : {"Param_tx.br", "Param_ln.br", "Zarnik_context.br"}) {
    QFile f(folder + QLatin1Char('/') + QLatin1String(n));
    if (f.open(QIODevice::WriteOnly)) f.write(replyData(par).left(40));
  }
  const QString zip = tmp.filePath(QStringLiteral("a.zip"));
  archive::packFolder(zip, folder);
  QFile z(zip);
  if (z.open(QIODevice::ReadOnly)) put("zip", QStringLiteral("params.zip"), z.readAll());

  // ---- a measurement file (mode byte 1: a file)
  QVector<TPIX> samples;
  const QByteArray framData = replyData(fram);
  // Takes the leading samples whose CRC holds, so the file below contains only those.
  CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(framData.constData()), int(framData.size()), samples);
  if (WRITEPIXSTOFILE(tmp.path() + QLatin1Char('/'), QStringLiteral("izm_tx.br"), 70, samples)) {
    QFile pf(tmp.filePath(QStringLiteral("izm_tx.br")));
    if (pf.open(QIODevice::ReadOnly)) put("pix", QStringLiteral("izm_tx.br"), QByteArray(1, '\1') + pf.readAll());
  }

  // ---- XML configuration as the program writes it (mode byte 0: XML)
  TConfigRecords rec;
  const QByteArray txBlock = replyData(par);
  // Bounded by both sizes: a longer reply cannot run past the record, and a shorter one leaves the
  // record's remaining bytes as they were.
  std::memcpy(&rec.PARAMCONFTX, txBlock.constData(), std::min<size_t>(sizeof(rec.PARAMCONFTX), size_t(txBlock.size())));
  const QString xml = tmp.filePath(QStringLiteral("cfg.xml"));
  if (configxml::WRITEXMLCFG(xml, rec).ok) {
    QFile x(xml);
    if (x.open(QIODevice::ReadOnly)) put("config", QStringLiteral("tx70.xml"), QByteArray(2, '\x08') + x.readAll());
  }

  std::printf("%d seed files in %s\n", written, qPrintable(root));
  // Fails only when nothing at all was written; a partly failed run still returns 0 and shows just
  // in the printed count.
  return written > 0 ? 0 : 1;
}
