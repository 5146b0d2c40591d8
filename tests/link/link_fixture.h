#pragma once
// A scripted byte stream standing in for the unit's line, and a fixture with a
// link that talks to it. The stream hands the engine whatever the test has fed
// since the last tick; an optional responder feeds a reply to every frame sent.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "common/crc16.h"
#include "link/link_mb.h"
#include "link/transport.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace linktest {

class ScriptTransport : public ITransport {
 public:
  std::vector<QByteArray> sent;
  QByteArray pending;                                  // bytes waiting now
  std::function<void(const QByteArray&)> onSend;       // responder
  int sendLimit = -1;                                  // >= 0: take at most this many bytes
  bool throwOnSend = false, throwOnWaiting = false, throwOnReceive = false;

  int send(const uint8_t* data, int n) override {
    if (throwOnSend) throw std::runtime_error("port gone");
    QByteArray frame(reinterpret_cast<const char*>(data), n);
    sent.push_back(frame);
    if (onSend) onSend(frame);
    return sendLimit >= 0 ? std::min(n, sendLimit) : n;
  }
  int bytesWaiting() override {
    if (throwOnWaiting) throw std::runtime_error("port gone");
    return int(pending.size());
  }
  int receive(uint8_t* dst, int n) override {
    if (throwOnReceive) throw std::runtime_error("port gone");
    n = std::min<int>(n, int(pending.size()));
    std::memcpy(dst, pending.constData(), size_t(n));
    pending.remove(0, n);
    return n;
  }
  bool isOpen() const override { return true; }
  void feed(const QByteArray& b) { pending += b; }
};

// Bytes from a hex text ("01 49 00 ...").
inline QByteArray hx(const char* text) { return QByteArray::fromHex(text); }

// Appends the frame CRC, high byte first.
inline QByteArray withCrc(QByteArray body) {
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(body.constData()), size_t(body.size()));
  body.append(char(crc >> 8));
  body.append(char(crc & 0xFF));
  return body;
}

// A reply in the 2/2 layout: address, function, length (high first), data, CRC.
inline QByteArray replyFrame(uint8_t addr, uint8_t func, const QByteArray& data) {
  QByteArray b;
  b.append(char(addr));
  b.append(char(func));
  b.append(char(data.size() >> 8));
  b.append(char(data.size() & 0xFF));
  b += data;
  return withCrc(b);
}

inline QByteArray pattern(int n, int start = 0) {
  QByteArray b(n, 0);
  for (int i = 0; i < n; ++i) b[i] = char((start + i) & 0xFF);
  return b;
}

struct LinkFixture : ::testing::Test {
  TLink_mb link;
  ScriptTransport tr;
  TReq_mb req{&link};
  int emptyCalls = 0, fullCalls = 0, ticketCalls = 0, errCalls = 0, handlerCalls = 0;
  bool cancelAnswer = false;

  void SetUp() override {
    link.ModeByteAddress = 2;
    link.ModeByteCount = 2;
    link.setTransport(&tr);
    // The cases here follow the engine tick by tick, as the tick exchange runs.
    link.setTickExchange(true);
    link.OnEmptyReq = [this](TLink_mb*) { ++emptyCalls; };
    link.OnFullReq = [this](TLink_mb*) { ++fullCalls; };
    link.OnTicket = [this](TLink_mb*) { ++ticketCalls; };
    link.OnEvent_Err = [this](bool& cancel) {
      ++errCalls;
      cancel = cancelAnswer;
    };
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) link.OPERATE_MODBUS();
  }

  // Answers every frame sent with a valid reply carrying `count` data bytes
  // (the count of the request header when count < 0).
  void autoReply(int count = -1) {
    tr.onSend = [this, count](const QByteArray& f) {
      int n = count;
      if (n < 0) n = (uint8_t(f[4]) << 8) | uint8_t(f[5]);
      if ((uint8_t(f[1]) & 0x7F) != READ_DATA_HOST_RAM && (uint8_t(f[1]) & 0x7F) != READ_DATA_HOST_EEPROM) n = 0;
      tr.feed(replyFrame(uint8_t(f[0]), uint8_t(f[1]), pattern(n, 0x10)));
    };
  }

  // Ticks until the queue is empty (at most `limit` ticks); returns the ticks used.
  int runUntilIdle(int limit = 10000) {
    int i = 0;
    while (link.NUM_REQ > 0 && i < limit) {
      tick();
      ++i;
    }
    return i;
  }

  int countLines(const QString& s) const { return int(link.LIST_LINK.count(s)); }
  bool logContains(const QString& part) const {
    return std::any_of(link.LIST_LINK.begin(), link.LIST_LINK.end(),
                       [&](const QString& l) { return l.contains(part); });
  }
  int indexOfLine(const QString& part, int from = 0) const {
    for (int i = from; i < link.LIST_LINK.size(); ++i)
      if (link.LIST_LINK[i].contains(part)) return i;
    return -1;
  }
};

// Texts of the exchange log the engine writes on a rejected or a taken frame.
inline const QString kText1 = "!!!  Ошибка приема: < Неверный сетевой адрес отвечающего устройсва >";
inline const QString kText2 = "!!!  Ошибка приема: < Неверный код сетевой функции в ответе >";
inline const QString kText7 = "!!!  Ошибка приема: < Несоответствие длины запрашиваемых и принятых данных >";
inline const QString kText9 = "!!!  Ошибка приема: < Неверная контрольная сумма >";
inline const QString kSuccess = "__________________  Успешный прием кадра _____________________";

// A read fixture: one read of `count` bytes from station 1 collecting its data.
struct ReadFixture : LinkFixture {
  QByteArray got;
  int gotCode = -1;

  void queueRead(uint16_t count, int repeat = 2, int wait = 5) {
    SET_RD_REQ(req, 1, READ_DATA_HOST_RAM, 0, count, "rdX");
    req.Count_repeat = repeat;
    req.Count_in_waite = wait;
    req.OnData_Req = [this](bool&) {
      ++handlerCalls;
      got.clear();
      for (int i = 0; i < link.BACK_LENGHT(); ++i) got.append(char(link.READDATA(uint16_t(i))));
      gotCode = link.BACK_CODE_FUNC();
    };
    req.WRITE_REQUEST();
    tick();  // first transmission
  }
};

}  // namespace linktest
