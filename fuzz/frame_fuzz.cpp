// The link's frame receiver: one pending request of any kind and width, and
// reply bytes arriving in arbitrary chunks over as many ticks as it takes.
// One engine serves every input; it is reset between inputs.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "link/link_mb.h"
#include "link/transport.h"

namespace {

class ChunkTransport : public ITransport {
 public:
  QByteArray pending;
  int send(const uint8_t*, int n) override { return n; }
  int bytesWaiting() override { return int(pending.size()); }
  int receive(uint8_t* dst, int n) override {
    n = std::min<int>(n, int(pending.size()));
    std::memcpy(dst, pending.constData(), size_t(n));
    pending.remove(0, n);
    return n;
  }
  bool isOpen() const override { return true; }
};

struct Engine {
  TLink_mb link;
  ChunkTransport tr;
  int handled = 0;
  Engine() {
    link.setTransport(&tr);
    link.OnEvent_Err = [](bool& cancel) { cancel = false; };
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
  r.ONEVENT_REQ = [&link](bool& op) {
    // Read every data byte the engine says it has, as a handler does.
    volatile uint8_t sink = 0;
    for (int i = 0; i < int(link.BACK_LENGHT()) + 8; ++i) sink = sink ^ link.READDATA(uint16_t(i));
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
