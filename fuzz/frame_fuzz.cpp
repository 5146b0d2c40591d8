// The link's frame receiver: one pending request of any kind and width, and
// reply bytes arriving in arbitrary chunks over as many ticks as it takes.
// One engine serves every input; it is reset between inputs.
//
// Property: whatever arrives, a reply reaches the owner (the request's
// handler after a reply, or the acknowledgement of a write) only as a whole
// frame with a valid CRC: the station of the request, its function code
// (with or without bit 7; any code for a system request), the length the
// engine reports, that many data bytes and the CRC of all of them, and all
// of it bytes that did arrive in that order (the receiver may skip stray
// bytes before the station byte and between it and the function byte).
#include <algorithm>
#include <cstring>

#include "common/crc16.h"
#include "fuzz_support.h"
#include "link/link_mb.h"
#include "link/transport.h"

namespace {

class ChunkTransport : public ITransport {
 public:
  QByteArray pending;
  QByteArray arrived;  // every byte handed to the engine in this input
  int send(const uint8_t*, int n) override { return n; }
  int bytesWaiting() override { return int(pending.size()); }
  int receive(uint8_t* dst, int n) override {
    n = std::min<int>(n, int(pending.size()));
    std::memcpy(dst, pending.constData(), size_t(n));
    arrived.append(pending.constData(), n);
    pending.remove(0, n);
    return n;
  }
  bool isOpen() const override { return true; }
};

struct Engine {
  TLink_mb link;
  ChunkTransport tr;
  TRequest_bus req;
  int replies = 0;
  Engine() {
    link.setTransport(&tr);
    link.OnEvent_Err = [](bool& cancel) { cancel = false; };
    link.OnTicket = [this](TLink_mb*) { checkReply("acknowledgement"); };
  }

  // The frame the owner is shown, checked against the request and the bytes.
  void checkReply(const char* what) {
    ++replies;
    const int wa = std::min<int>(link.ModeByteAddress, 2);
    const int wc = std::min<int>(link.ModeByteCount, 2);
    // Replies carry a length field: one byte in the 0/1 layout, two in 2/2.
    int d = 0;
    if (wa == 0 && wc == 1)
      d = 3;
    else if (wa + wc == 4)
      d = 4;
    else
      fuzz::fail("%s with header widths %d/%d, whose replies have no length field", what, wa, wc);
    const uint8_t* f = link.KADR_PRM;
    const int len = link.BACK_LENGHT();
    const int lenField = d == 3 ? f[2] : (f[2] << 8 | f[3]);
    if (len != lenField) fuzz::fail("%s: length %d reported, the frame says %d", what, len, lenField);
    if (d + len + 2 > KADR_SIZE) fuzz::fail("%s: a frame of %d bytes does not fit the buffer", what, d + len + 2);
    if (f[0] != req.ADRESS) fuzz::fail("%s from station %u, the request went to %u", what, f[0], req.ADRESS);
    if (f[1] != link.BACK_CODE_FUNC()) fuzz::fail("%s: function byte %u, reported %u", what, f[1], link.BACK_CODE_FUNC());
    if (req.MODE != moSys && (f[1] & 0x7F) != req.CODE_FUNC)
      fuzz::fail("%s with function %u to a request of function %u", what, f[1], req.CODE_FUNC);
    const uint16_t crc = crc16Frame(f, size_t(d + len));
    const uint16_t carried = uint16_t(f[d + len] << 8 | f[d + len + 1]);
    if (crc != carried) fuzz::fail("%s with CRC %04X over bytes whose CRC is %04X", what, carried, crc);
    // Whole and really received: everything after the station byte arrived
    // in one run, and a station byte before it.
    const QByteArray tail(reinterpret_cast<const char*>(f + 1), d + len + 1);
    const qsizetype station = tr.arrived.indexOf(char(f[0]));
    if (station < 0 || tr.arrived.indexOf(tail, station + 1) < 0)
      fuzz::fail("%s: the frame of %d bytes is not what arrived", what, d + len + 2);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine* e = new Engine;
  TLink_mb& link = e->link;
  fuzz::Bytes in(data, size);

  link.CLEARREQ();
  link.RESETLINK();
  e->tr.pending.clear();
  e->tr.arrived.clear();
  link.ModeByteAddress = in.u8() % 4;
  link.ModeByteCount = in.u8() % 4;

  TRequest_bus r;
  r.ID = QStringLiteral("fuzz");
  r.MODE = TMode_operate(in.u8() % 3);
  r.ADRESS = uint8_t(in.u8() | 1);
  r.CODE_FUNC = in.u8();
  r.BEG_ADRESS = in.u16();
  r.COUNT_BYTE = uint16_t(in.u16() % 1100);
  r.COUNT_REPEAT = in.u8() % 3;
  r.COUNT_IN_WAITE = 1 + in.u8() % 4;
  e->req = r;
  r.ONEVENT_REQ = [](bool& op) {
    TLink_mb& l = e->link;
    if (op) {
      // Before a write or system request is sent: fill its data and send it.
      for (int i = 0; i < int(e->req.COUNT_BYTE); ++i) l.WRITEDATA(uint16_t(i), uint8_t(i));
      return;
    }
    e->checkReply("reply to the handler");
    // Read every data byte the engine says it has, as a handler does.
    volatile uint8_t sink = 0;
    for (int i = 0; i < int(l.BACK_LENGHT()) + 8; ++i) sink = sink ^ l.READDATA(uint16_t(i));
    (void)sink;
    op = false;
  };
  link.WRITE_REQ(r);

  // Chunks: a length byte, then that many reply bytes, one tick each.
  int ticks = 0;
  while (in.left() > 0 && ticks < 64) {
    const size_t n = in.u8();
    e->tr.pending += in.take(n);
    link.OPERATE_MODBUS();
    ++ticks;
  }
  for (int i = 0; i < 8; ++i) link.OPERATE_MODBUS();
  if (link.LIST_LINK.size() > 1000) link.clearLog();
  return 0;
}
