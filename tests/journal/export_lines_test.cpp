// The text exports of a small journal and a short measurement list, line by
// line as the export rules make them, against the files the program writes.
// The records go in as the unit sends them (bytes), through the program's
// own decoding and display, so a fault anywhere on that way shows in a line.
// The saving moment is fixed at Thursday 5 March 2026, 14:07:09, the unit's
// clock at the same moment (it names the files); names of days and months
// are the Russian locale's.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>

#include "journal/journal_controller.h"
#include "journal/pix_list.h"
#include "tests/app/scripted_prompt.h"

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// The default locale for the length of a test.
class DefaultLocale {
 public:
  explicit DefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
  ~DefaultLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

// The lines of a text file written with LF line ends (the last one ended too).
QStringList fileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<cannot open ") + path + QLatin1Char('>')};
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.endsWith('\n')) << path.toStdString();
  EXPECT_FALSE(text.contains('\r')) << path.toStdString();
  QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
  lines.removeLast();
  return lines;
}

void expectLines(const QStringList& got, const QStringList& want) {
  for (int i = 0; i < std::max(got.size(), want.size()); ++i)
    EXPECT_EQ(got.value(i, QStringLiteral("<no line>")).toStdString(), want.value(i, QStringLiteral("<no line>")).toStdString())
        << "line " << i + 1;
}

struct Unit {
  TStore store;
  ScriptedPrompt prompt;
  JournalController ctl{store, prompt};
  QTemporaryDir dir;
  DefaultLocale ru{QLocale(QLocale::Russian, QLocale::Russia)};

  Unit(int ver) {
    store.LINKED = true;
    store.BTX = true;
    store.VER_PO = ver;
    TCLOCK& c = store.CONTEXT.CLOCK;  // 05.03.26 14:07:09
    c.DAY = 5;
    c.MONTH = 3;
    c.YEAR = 26;
    c.HOUR = 14;
    c.MIN = 7;
    c.SEC = 9;
    ctl.now = [] { return kNow; };
  }
  QString folder() const { return dir.path() + QLatin1Char('/'); }
};

// Three events of a transmitter with firmware 7.1: one in the trip journal,
// none in the operational journal (never shown: its heading only), an input
// fault appearing and going in the technological journal.
TEST(ExportLines, VersionSevenJournals) {
  Unit u(71);
  const QByteArray trip = QByteArray::fromHex(
      "20 00 05  05 03 1a 0e 07 09  2a 00  8f");  // command 5 sent, 05.03.26 14:07:09.042
  const QByteArray tech = QByteArray::fromHex(
      "40 0b 03  04 03 1a 0a 0f 1e  f4 01  9b"    // input 3 fault appears, 04.03.26 10:15:30.500
      "80 0b 03  04 03 1a 0a 10 00  00 00  c9");  // and goes, 10:16:00.000
  TJournalStore& j = u.store.JOURNAL;
  for (char b : trip) UNPACK_VECT_EVENT(j.UNPACKER, uint8_t(b), j.sink(0));
  for (char b : tech) UNPACK_VECT_EVENT(j.UNPACKER, uint8_t(b), j.sink(2));
  for (int page = 0; page < 3; ++page) {
    u.ctl.rgEvPage = page;
    u.ctl.redraw();
  }
  ASSERT_TRUE(u.ctl.saveV7ToFolder(u.folder()));
  expectLines(fileLines(u.folder() + QStringLiteral("events_v7_tx_2026_03_05__14_07_09.csv")),
              {
                  QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026;"),
                  QStringLiteral("---------------------------------;"),
                  QStringLiteral("    Версия ПО блока ПРЦ - 7.1;"),
                  QStringLiteral(""),
                  QStringLiteral("    Дата сохранения  - четверг 05 марта 2026 года;"),
                  QStringLiteral("    Время сохранения - 14:07:09 сек.;"),
                  QStringLiteral(""),
                  QStringLiteral("----- Журнал срабатываний из 1 событий -----;"),
                  QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"),
                  QStringLiteral("0001; 2026\\03\\05   14:07:09.042; Сраб; Начало передачи ПА ;05; "),
                  QStringLiteral(""),
                  QStringLiteral("----- Оперативный журнал из 0 событий -----;"),
                  QStringLiteral(""),
                  QStringLiteral("----- Технологический журнал из 2 событий -----;"),
                  QStringLiteral("  №   ;Дата и Время ;Тип     ;Описание;Номер;"),
                  QStringLiteral("0001; 2026\\03\\04   10:15:30.500; Техн; появилась: Неисправность: вход № ;3; "),
                  QStringLiteral("0002; 2026\\03\\04   10:16:00.000; Техн; исчезла:  Неисправность: вход № ;3; "),
                  QStringLiteral("-------------------------------"),
              });
}

// Three events in the ring of a transmitter with firmware 5.4, the tail at
// slot 0: parameters saved, command 5 sent, the input block's fault gone.
TEST(ExportLines, OldJournal) {
  Unit u(54);
  QByteArray page(128, '\0');
  page.replace(0, 16, QByteArray::fromHex("10 07 01  04 03 1a 09 1e 00  00 00  60  ff ff ff ff"));
  page.replace(16, 16, QByteArray::fromHex("20 00 05  05 03 1a 0e 07 09  2a 00  8f  ff ff ff ff"));
  page.replace(32, 16, QByteArray::fromHex("80 0a 02  05 03 1a 0e 0a 00  05 00  cb  ff ff ff ff"));
  storeOldPage(u.store.JOURNAL, 54, 0, page);
  u.ctl.REFRESHEVENTS();
  ASSERT_TRUE(u.ctl.saveOldToFolder(u.folder()));
  expectLines(fileLines(u.folder() + QStringLiteral("events_tx_2026_03_05__14_07_09.csv")),
              {
                  QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026;"),
                  QStringLiteral("---------------------------------;"),
                  QStringLiteral("    Версия ПО блока ПРЦ Tx - 5.4;"),
                  QStringLiteral(""),
                  QStringLiteral("    Дата сохранения  - четверг 05 марта 2026 года;"),
                  QStringLiteral("    Время сохранения - 14:07:09 сек.;"),
                  QStringLiteral(""),
                  QStringLiteral("----- журнал ЛУНД-М из 3 событий -----;"),
                  QStringLiteral("Номер; Дата; Время; Событие;"),
                  QStringLiteral("  1; 04 \\ 03 \\ 26; 09 : 30 : 00.000; Сохранение параметров аппарата; "),
                  QStringLiteral("  2; 05 \\ 03 \\ 26; 14 : 07 : 09.042; Начало передачи ПА 05; "),
                  QStringLiteral("  3; 05 \\ 03 \\ 26; 14 : 10 : 00.005; исчезла:  Неисправен блок ВХ 2; "),
                  QStringLiteral("-------------------------------"),
              });
}

// The sample check byte: CRC-16 of bytes 0..14 (reflected polynomial 0xA001,
// start 0xFFFF), complemented; its low byte.
void seal(QByteArray& page, int slot) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < 15; ++i) {
    crc ^= uint8_t(page[slot * 16 + i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  page[slot * 16 + 15] = char(uint8_t(~crc));
}

// Two samples of a transmitter with firmware 7.0: the first whole, the
// second with an impossible date (30 February) and time (second 61).
TEST(ExportLines, Measurements) {
  QByteArray page(64, '\0');
  page.replace(0, 15, QByteArray::fromHex("01 00  52 23 07 0e 05 03 1a  d2 04  fa 00  15 00"));
  page.replace(16, 15, QByteArray::fromHex("02 00  48 ee 00 00 1e 02 1a  00 00  ff ff  64 00"));
  seal(page, 0);
  seal(page, 1);
  QVector<TPIX> samples;
  ASSERT_EQ(CONVERT_BUF_TO_LIST(reinterpret_cast<const uint8_t*>(page.constData()), page.size(), samples), 2);
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  QTemporaryDir dir;
  ASSERT_TRUE(WRITETEXTPIX(dir.path(), QStringLiteral("izm_tx_2026_03_05__14_07_09.csv"), 70, pix::kExportCaption,
                           false, true, pix::pixTextLines(samples, ru), kNow));
  expectLines(fileLines(dir.filePath(QStringLiteral("izm_tx_2026_03_05__14_07_09.csv"))),
              {
                  QStringLiteral("ZarnikLinux   версия 1.31 от 21.01.2026;"),
                  QStringLiteral("---------------------------------;"),
                  QStringLiteral("    Версия ПО блока ПРЦ - 7.0;"),
                  QStringLiteral("    Журнал измерений ZOD ЗАРНИК Tx;"),
                  QStringLiteral("    Дата сохранения:  четверг 05 марта 2026 года;"),
                  QStringLiteral("    Время сохранения: 14:07:09 сек.;"),
                  QStringLiteral(""),
                  QStringLiteral("----- Журнал измерений из 2 событий -----;"),
                  QStringLiteral("  №;     Дата;   Время;     Uлф, В;   Iлф, В;   Uпрм, В;"),
                  QStringLiteral("  0001; 05\\03\\26; 14:07:09.042; 12,34; 2,50; 0,21; "),
                  QStringLiteral("  0002; ; ; 0,00; 655,35; 1,00; "),
                  QStringLiteral("---------------------------------;"),
              });
}

}  // namespace
