// A queued request is a value: a write carries the data its owner gave when
// it was queued, and a request run once more (its handler asks for the next
// page) stays itself even when the descriptor it came from has been prepared
// for another request in the meantime.
#include <gtest/gtest.h>

#include <vector>

#include "link_fixture.h"

using namespace linktest;

namespace {

// A write whose data was fixed when queued goes out byte for byte as it was
// given; one with too little data goes nowhere; the handler is told it goes
// out and may still hold it back.
TEST_F(LinkFixture, AWriteCarriesTheDataFixedWhenItWasQueued) {
  struct Case {
    const char* name;
    QByteArray payload;
    bool handlerSends;
    QByteArray frame;  // empty: nothing goes out
  };
  const Case cases[] = {
      {"fixed data", hx("A0 A1 A2 A3"), true, withCrc(hx("01 43 00 90 00 04 A0 A1 A2 A3"))},
      {"longer data: only the count", hx("B0 B1 B2 B3 B4"), true, withCrc(hx("01 43 00 90 00 04 B0 B1 B2 B3"))},
      {"short data", hx("C0 C1 C2"), true, QByteArray()},
      {"held back by its owner", hx("D0 D1 D2 D3"), false, QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tr.sent.clear();
    ticketCalls = 0;
    autoReply();
    SET_WR_REQ(req, 1, WRITE_DATA_HOST_RAM, 144, 4, "wrParamTx");
    int told = 0;
    req.OnData_Req = [&](bool& send) {
      ++told;
      // What the owner would write now is not what goes out.
      for (int i = 0; i < 4; ++i) link.WRITEDATA(uint16_t(i), 0xEE);
      send = c.handlerSends;
    };
    TRequest_bus r = req.toRequest();
    r.payload = c.payload;
    r.payloadFixed = true;
    link.WRITE_REQ(r);
    // The data is in the queued request now; the owner's buffer may change.
    r.payload.fill('\0');
    runUntilIdle(50);
    if (c.frame.isEmpty()) {
      EXPECT_TRUE(tr.sent.empty());
      EXPECT_EQ(ticketCalls, 0);
    } else {
      ASSERT_EQ(tr.sent.size(), 1u);
      EXPECT_EQ(tr.sent[0].toHex(' '), c.frame.toHex(' '));
      EXPECT_EQ(ticketCalls, 1);
    }
    EXPECT_EQ(told, c.payload.size() >= 4 ? 1 : 0) << "a short write is not offered to its owner";
    // No data is left in the queue after the frame.
    for (const TRequest_bus& q : link.FREQ) EXPECT_TRUE(q.payload.isEmpty());
  }
}

// A journal-page read that its handler runs again page after page keeps its
// own identity, function and owner, though the shared descriptor is prepared
// and queued for another record before the first reply comes back.
TEST_F(LinkFixture, ARequestRunAgainStaysItselfWhenItsDescriptorIsPreparedForAnother) {
  autoReply();
  TReq_mb shared(&link);
  std::vector<uint16_t> pages;
  int otherCalls = 0;
  SET_RD_REQ(shared, 1, READ_DATA_HOST_EEPROM, 0x100, 8, "rdEvent");
  shared.OnData_Req = [&](bool& again) {
    const uint16_t begin = link.READ_REQ().BEG_ADRESS;
    pages.push_back(begin);
    again = pages.size() < 3;
    shared.Beg_adress = uint16_t(begin + 8);  // the next page, as the journal does
  };
  shared.WRITE_REQUEST();
  SET_RD_REQ(shared, 1, READ_DATA_HOST_EEPROM, 0, 18, "rdParamTcp");
  shared.OnData_Req = [&](bool&) { ++otherCalls; };
  shared.WRITE_REQUEST();

  runUntilIdle(200);
  EXPECT_EQ(pages, (std::vector<uint16_t>{0x100, 0x108, 0x110}));
  EXPECT_EQ(otherCalls, 1);
  std::vector<QByteArray> expected = {withCrc(hx("01 4A 01 00 00 08")), withCrc(hx("01 4A 01 08 00 08")),
                                      withCrc(hx("01 4A 01 10 00 08")), withCrc(hx("01 4A 00 00 00 12"))};
  ASSERT_EQ(tr.sent.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tr.sent[i].toHex(' '), expected[i].toHex(' ')) << i;
}

}  // namespace
