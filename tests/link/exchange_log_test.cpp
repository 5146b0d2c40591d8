// The exchange log: wording of every entry, the hex dump and the trimming.
#include <QRegularExpression>

#include "link_fixture.h"

using namespace linktest;

namespace {

// The brackets and the dot are escaped to match as text, and each number may have one digit
// because the stamp is not zero-padded.
const QString kStamp = QStringLiteral("\\[  time :  \\d{1,2}:\\d{1,2}:\\d{1,2}\\.\\d{1,3}  \\]");

// Anchoring makes the pattern cover the whole line, so extra text at either end fails. Fixed
// wording with brackets or dots has to be escaped by the caller.
bool matches(const QString& line, const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(line).hasMatch();
}

// The dump line of the given bytes.
QString dumpLine(const QByteArray& b) {
  QString s;
  // The cast keeps bytes from 80h up from turning negative where char is signed. Upper-casing
  // comes before the suffix, which keeps its small h.
  for (char c : b) s += QStringLiteral("%1").arg(uint8_t(c), 2, 16, QLatin1Char('0')).toUpper() + "h  ";
  return s;
}

}  // namespace

TEST(ExchangeLog, TimeStampHasNoLeadingZeros) {
  // The milliseconds are a plain number, not a decimal fraction: 70 ms prints as .70 and 0 ms as
  // .0.
  EXPECT_EQ(TLink_mb::timeStamp(QTime(9, 5, 3, 70)), QString("[  time :  9:5:3.70  ]"));
  EXPECT_EQ(TLink_mb::timeStamp(QTime(23, 59, 0, 0)), QString("[  time :  23:59:0.0  ]"));
  TLink_mb link;
  EXPECT_TRUE(matches(link.REGISTER_TIME(), kStamp));
}

TEST_F(LinkFixture, ReadOf97BytesLogsItsHeaderAndOneDumpLine) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 97, "rdJKI");
  req.WRITE_REQUEST();
  tick();
  const QStringList& log = link.GETSTRLIST();
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(matches(log[0], "Начало передачи кадра: " + kStamp)) << log[0].toStdString();
  EXPECT_TRUE(matches(log[1], kStamp +
                                  QRegularExpression::escape("    Передача:   ( Идент. № rdJKI,  станция № 1,  код функции "
                                                             "49h,    адрес обращения 0000h,    кол-во байт 97,    "
                                                             "важность 2 )")))
      << log[1].toStdString();
  // Station, function, two address bytes, two count bytes (0061h = 97), then the two CRC bytes.
  EXPECT_EQ(log[2], QString("01h  49h  00h  00h  00h  61h  13h  E2h  "));
  EXPECT_EQ(log[3], QString());
}

TEST_F(LinkFixture, ReplyOf103BytesIsDumpedInLinesOfTwenty) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0x1A0, 97, "rdJKI");
  req.WRITE_REQUEST();
  tick();
  const int from = int(link.LIST_LINK.size());
  const QByteArray reply = replyFrame(1, 0x49, pattern(97, 0x20));
  // Four header bytes, 97 of data and two of CRC.
  ASSERT_EQ(reply.size(), 103);
  tr.feed(reply);
  tick();
  const QStringList log = link.LIST_LINK.mid(from);
  // Success line, header, six dump lines (5 x 20 + 3 bytes) and the closing empty entry.
  ASSERT_EQ(log.size(), 9);
  EXPECT_EQ(log[0], QString("__________________  Успешный прием кадра _____________________"));
  // The reply frame carries no address, so 01A0h in this entry comes from the request.
  EXPECT_TRUE(matches(log[1], kStamp +
                                  QRegularExpression::escape("   Прием:   ( Идент. № rdJKI,  станция № 1,  код функции "
                                                             "49h,    адрес обращения 01A0h,    кол-во байт 97,    "
                                                             "важность 2 )")))
      << log[1].toStdString();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(log[2 + i], dumpLine(reply.mid(20 * i, 20)));
  EXPECT_EQ(log[7], dumpLine(reply.mid(100)));
  EXPECT_EQ(log[8], QString());
}

TEST_F(LinkFixture, FrameOfExactlyTwentyBytes) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0, 12, "wrX");
  // The flag comes in true for a write, so an empty handler lets the frame go; without a handler
  // nothing would be sent.
  req.OnData_Req = [](bool&) {};
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  ASSERT_EQ(tr.sent[0].size(), 20);
  const QStringList& log = link.LIST_LINK;
  // A full last dump line is followed by an empty remainder line before the closing empty entry,
  // so this 20-byte frame gives one entry more than an 8-byte one.
  ASSERT_EQ(log.size(), 5);
  EXPECT_EQ(log[2], dumpLine(tr.sent[0]));
  EXPECT_EQ(log[3], QString());
  EXPECT_EQ(log[4], QString());
}

TEST_F(LinkFixture, NoAnswerEntryHasNoReceivedBlock) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 4, "rdJKI");
  req.Count_repeat = 0;
  req.Count_in_waite = 1;
  req.WRITE_REQUEST();
  // With a wait of 1 the first tick sends and counts down to 0, the second reports no answer and
  // the third ends the request.
  tick(3);
  const QStringList& log = link.LIST_LINK;
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log[log.size() - 1], QString("!!!"));
  EXPECT_EQ(log[log.size() - 2], QString("***  Нет ответа от станции № 1 ***"));
  EXPECT_TRUE(log[log.size() - 3].startsWith("Ожидание приема ответного кадра: 0  [  time :  "));
  EXPECT_FALSE(link.LIST_LINK.join('\n').contains("Прием:"));
}

// A reply cut short: the no-answer entry shows the bytes received.
TEST_F(LinkFixture, NoAnswerAfterAPartialReplyShowsIt) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 4, "rdJKI");
  req.Count_repeat = 0;
  req.Count_in_waite = 1;
  req.WRITE_REQUEST();
  tick();
  // The count 0004h announces four data bytes but one comes, so the frame stays incomplete.
  tr.feed(hx("01 49 00 04 AA"));
  tick(3);  // the tick the bytes came in does not count against the wait
  const int j = indexOfLine("***  Нет ответа от станции № 1 ***");
  ASSERT_GE(j, 3);
  EXPECT_TRUE(link.LIST_LINK[j - 3].contains("   Прием:   ( Идент. № rdJKI"));
  EXPECT_TRUE(link.LIST_LINK[j - 2].startsWith("01h  49h  00h  04h  AAh  "));
  EXPECT_EQ(link.LIST_LINK[j - 1], QString());
}

// A reply from another station with no resend left: once the line is silent
// the rejection shows every byte passed over, and the no-answer entry follows.
TEST_F(LinkFixture, NoAnswerAfterARejectedReplyShowsTheBytesPassedOver) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdJKI");
  req.Count_repeat = 0;
  req.WRITE_REQUEST();
  tick();
  tr.feed(replyFrame(2, 0x49, hx("11 23")));
  tick(2);
  const int e = indexOfLine("!!!  Ошибка приема: < Неверный сетевой адрес отвечающего устройсва >");
  const int j = indexOfLine("***  Нет ответа от станции № 1 ***");
  ASSERT_GE(e, 0);
  // Between the two lines lie the header, the dump and an empty entry, so j - 3 is the first entry
  // after the rejection.
  ASSERT_EQ(j, e + 4);
  EXPECT_TRUE(link.LIST_LINK[j - 3].contains("   Прием:   ( Идент. № rdJKI"));
  EXPECT_TRUE(link.LIST_LINK[j - 2].startsWith("02h  49h  00h  02h  11h  23h  ")) << link.LIST_LINK[j - 2].toStdString();
  EXPECT_EQ(link.LIST_LINK[j - 1], QString());
}

TEST_F(LinkFixture, RejectedReplyEntry) {
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdJKI");
  req.WRITE_REQUEST();
  tick();
  const int from = int(link.LIST_LINK.size());
  tr.feed(replyFrame(1, 0x20, hx("33 44")));
  tick(2);  // judged once the line is silent
  const QStringList log = link.LIST_LINK.mid(from);
  // At least four, since the same silent tick also resends the request and logs that after the
  // rejection.
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log[0], QString("!!!  Ошибка приема: < Неверный код сетевой функции в ответе >"));
  EXPECT_TRUE(log[1].contains("   Прием:   ( Идент. № rdJKI,  станция № 1,  код функции 20h,"));
  EXPECT_TRUE(log[2].startsWith("01h  20h  00h  02h  33h  44h  ")) << log[2].toStdString();
  EXPECT_EQ(log[3], QString());
}

TEST_F(LinkFixture, ServiceCodeOfWrVivodNeverReachesTheLog) {
  QStringList mirrored;
  link.onLogLine = [&](const QString& l) { mirrored << l; };
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0x38A, 2, "wrVivod");
  req.OnData_Req = [this](bool&) {
    link.WRITEDATA(0, 0x5E);
    link.WRITEDATA(1, 0xC7);
  };
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  const QByteArray f = tr.sent[0];
  ASSERT_EQ(f.size(), 10);
  EXPECT_EQ(f.mid(6, 2), hx("5E C7"));
  const int i = indexOfLine("    Передача:   ( Идент. № wrVivod");
  ASSERT_GE(i, 0);
  EXPECT_TRUE(link.LIST_LINK[i].contains("адрес обращения 038Ah,    кол-во байт 2,"));
  // Only the header: the CRC over a known header would give the code away.
  EXPECT_EQ(link.LIST_LINK[i + 1], dumpLine(f.left(6)));
  EXPECT_EQ(link.LIST_LINK[i + 2], QString());
  EXPECT_EQ(mirrored, link.LIST_LINK);
}

// A line that echoes what is sent hands the out-of-service frame back as a
// "reply": the received-frame dump must not show its data bytes either.
TEST_F(LinkFixture, EchoedOutOfServiceFrameKeepsTheCodeOutOfTheLog) {
  SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 0x38A, 2, "wrVivod");
  req.Count_repeat = 0;
  req.Count_in_waite = 1;
  req.OnData_Req = [this](bool&) {
    link.WRITEDATA(0, 0x5E);
    link.WRITEDATA(1, 0xC7);
  };
  req.WRITE_REQUEST();
  tick();
  ASSERT_EQ(tr.sent.size(), 1u);
  // Station and function match the request, and 03 8A stands where a reply has its count (906
  // bytes), so these ten bytes do not make a complete reply.
  tr.feed(tr.sent[0]);  // the echo: 01 43 03 8A 00 02 5E C7 + CRC
  for (int i = 0; i < 4; ++i) tick();
  for (const QString& line : link.LIST_LINK) {
    // The pair is sought as the dump spells it; a ten-byte frame fits on one dump line, so no line
    // break can split it.
    EXPECT_FALSE(line.contains("5Eh  C7h")) << line.toStdString();
  }
}

TEST_F(LinkFixture, TrimmingAt2500KeepsTheLast150ThenAddsTheBlock) {
  for (int i = 0; i < 2500; ++i) link.LIST_LINK << QString("x%1").arg(i);
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 97, "rdJKI");
  req.WRITE_REQUEST();
  tick();
  const QStringList& log = link.LIST_LINK;
  // The start line came before the trim, so it is the last of the 150 kept.
  ASSERT_EQ(log.size(), 150 + 3);
  // 2500 entries and the start line make 2501; the last 150 are x2351 to x2499 (149 entries) and
  // the start line. Header, dump and empty entry follow, giving 153.
  EXPECT_EQ(log[0], QString("x2351"));
  EXPECT_EQ(log[148], QString("x2499"));
  EXPECT_TRUE(log[149].startsWith("Начало передачи кадра: "));
  EXPECT_TRUE(log[150].contains("    Передача:   "));
}

TEST_F(LinkFixture, BelowTheBoundNothingIsTrimmed) {
  // With the start line the list holds 2499 when the bound is checked. The other three entries
  // come after the check, so it may end above 2500.
  for (int i = 0; i < 2498; ++i) link.LIST_LINK << QString("x%1").arg(i);
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 97, "rdJKI");
  req.WRITE_REQUEST();
  tick();
  EXPECT_EQ(link.LIST_LINK.size(), 2498 + 4);
  EXPECT_EQ(link.LIST_LINK[0], QString("x0"));
}

TEST(ExchangeLog, ClearStrTrimsAnyList) {
  QStringList l;
  for (int i = 0; i < 3000; ++i) l << QString::number(i);
  TLink_mb::CLEAR_STR(l);
  // Of 0 to 2999 the last 150 begin at 2850. The second call finds the list below the bound, so
  // calling again drops nothing more.
  ASSERT_EQ(l.size(), 150);
  EXPECT_EQ(l.first(), QString("2850"));
  TLink_mb::CLEAR_STR(l);
  EXPECT_EQ(l.size(), 150);
}

TEST_F(LinkFixture, PriorityEntryAndRequestLine) {
  autoReply();
  SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, 2, "rdPaged");
  bool first = true;
  // Setting op to true after a reply asks for another run, which reads the descriptor again; hence
  // the new address 0080h in the request line.
  req.OnData_Req = [&](bool& op) {
    if (first) {
      req.Beg_adress = 0x80;
      op = true;
    }
    first = false;
  };
  req.WRITE_REQUEST();
  // One tick sends, one takes the reply and calls the handler, and one handles the priority flag,
  // which writes the three entries read here.
  tick(3);
  const QStringList& log = link.LIST_LINK;
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log[log.size() - 3],
            QString("=============================================================== !!!  Приоритетный запрос  !!! "
                    "==========================================================="));
  EXPECT_TRUE(matches(log[log.size() - 2],
                      kStamp + QRegularExpression::escape("    Запрос сетевой ШД:  ( Идент. № rdPaged,  станция № 1,  "
                                                          "код функции 49h,    адрес обращения 0080h,    кол-во байт "
                                                          "2,    важность 2 )")))
      << log[log.size() - 2].toStdString();
  EXPECT_EQ(log.last(), QString());
}

TEST_F(LinkFixture, ClearLogEmptiesTheList) {
  link.WRITE_STR("a");
  link.WRITE_STR(QString());
  // A null string is written as an entry of its own, not skipped.
  EXPECT_EQ(link.LIST_LINK.size(), 2);
  link.clearLog();
  EXPECT_TRUE(link.GETSTRLIST().isEmpty());
}

// An owner that shows no log (zarnik-cli) clears keepLog: the exchange is
// then written down only to a log line listener, in full, or not at all.
TEST_F(LinkFixture, LogNotKeptGoesOnlyToTheListener) {
  link.keepLog = false;
  tr.onSend = [this](const QByteArray&) { tr.feed(replyFrame(1, 0x49, pattern(97, 0x20))); };
  for (const bool listener : {false, true}) {
    SCOPED_TRACE(listener ? "with a listener" : "without a listener");
    QStringList heard;
    // The explicit std::function gives both branches of the conditional one type; a bare lambda
    // and nullptr have none in common.
    link.onLogLine = listener ? std::function<void(const QString&)>([&](const QString& l) { heard << l; }) : nullptr;
    bool answered = false;
    SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0x1A0, 97, "rdJKI");
    req.OnData_Req = [&](bool&) { answered = true; };
    req.WRITE_REQUEST();
    // Sending, taking the reply and completing use three ticks, so the queue is empty before the
    // next pass.
    tick(4);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(link.LIST_LINK.isEmpty());
    if (!listener) {
      EXPECT_TRUE(heard.isEmpty());
      continue;
    }
    // The frame sent and the reply, as the kept log has them.
    const int sent = int(heard.indexOf(QRegularExpression("Начало передачи кадра: " + kStamp)));
    ASSERT_GE(sent, 0) << heard.join('\n').toStdString();
    // Thirteen entries: four for the frame sent (start, header, dump, empty) and nine for the
    // reply (success, header, six dump lines, empty), so the last is at sent + 12.
    ASSERT_GE(heard.size(), sent + 13) << heard.join('\n').toStdString();
    EXPECT_TRUE(heard[sent + 1].contains("    Передача:   ( Идент. № rdJKI"));
    EXPECT_EQ(heard[sent + 2], QString("01h  49h  01h  A0h  00h  61h  CDh  E3h  "));
    EXPECT_EQ(heard[sent + 4], QString("__________________  Успешный прием кадра _____________________"));
    EXPECT_TRUE(heard[sent + 5].contains("   Прием:   ( Идент. № rdJKI"));
    EXPECT_EQ(heard[sent + 12], QString());
  }
}
