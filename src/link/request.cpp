/*
 * Turns a descriptor's properties into a queued request and prepares descriptors for reads and
 * writes. SET_RD_REQ and SET_WR_REQ lay down defaults, then the caller's fields, then any change
 * to the wait and resend budget; WRITE_REQUEST builds a TRequest_bus with toRequest() and hands it
 * to the link's queue. The set-up routines leave Link and OnData_Req alone, so a handler assigned
 * earlier stays in place when a descriptor is reused.
 */
#include "link/request.h"

#include "link/link_mb.h"

TReq_mb::TReq_mb(TLink_mb* link, QObject* parent) : QObject(parent), Link(link) {}

TReq_mb::~TReq_mb() = default;

void TReq_mb::SETMODE_OP(int mode) {
  switch (mode) {
    case 0: Mode = moRead; break;
    case 1: Mode = moWrite; break;
    case 2: Mode = moSys; break;
    default: break;
  }
}

// Leaves session and payload at their defaults; WRITE_REQ stamps the session when it takes the
// request into the ring.
TRequest_bus TReq_mb::toRequest() {
  TRequest_bus r;
  r.ID = Id;
  r.MODE = Mode;
  r.ADRESS = Adress;
  r.CODE_FUNC = Code_func;
  r.BEG_ADRESS = Beg_adress;
  r.COUNT_BYTE = Count_byte;
  r.ONEVENT_REQ = OnData_Req;
  // Both counters start equal: COUNT_REPEAT is used up by resends, while REPEATS_GIVEN lets
  // repeatOf() restore the full budget for an automatic repeat.
  r.COUNT_REPEAT = Count_repeat;
  r.REPEATS_GIVEN = Count_repeat;
  r.COUNT_IN_WAITE = Count_in_waite;
  r.AUTO_REPEAT = Auto_repeat;
  r.FREQ_MB = this;
  return r;
}

// Nothing is returned to the caller: a link that is not accepting or whose ring is full reports
// that through its own callbacks.
void TReq_mb::WRITE_REQUEST() {
  if (TLink_mb* link = Link.data()) link->WRITE_REQ(toRequest());
}

// ---------------------------------------------------------------- set-up routines

void SET_DEF_RD(TReq_mb& REQ) {
  REQ.Auto_repeat = false;
  REQ.Count_in_waite = 10;
  REQ.Count_repeat = 2;
  REQ.Adress = 1;
  REQ.Count_byte = 97;
  REQ.Beg_adress = 0;
  REQ.Code_func = READ_DATA_HOST_RAM;
  REQ.SETMODE_OP(0);
  REQ.Id.clear();
}

void SET_DEF_WR(TReq_mb& REQ) {
  REQ.Auto_repeat = false;
  REQ.Count_in_waite = 40;
  REQ.Count_repeat = 2;
  REQ.Adress = 2;
  REQ.Count_byte = 0;
  REQ.Beg_adress = 0;
  REQ.Code_func = WRITE_DATA_HOST_EEPROM;
  REQ.SETMODE_OP(1);
  REQ.Id = QStringLiteral("wrParamPrc");
}

// Mode is not set here, so the default routine called before it decides between read and write.
static void setFields(TReq_mb& REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                      const QString& IDENT) {
  REQ.Adress = ADDR_SRC;
  REQ.Code_func = FUNC;
  REQ.Beg_adress = ADDR_DATA;
  REQ.Count_byte = CNT_DATA;
  REQ.Id = IDENT;
}

void SET_RD_REQ(TReq_mb& REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT) {
  // Clears REQ.Id before setFields() reads IDENT, which is a reference, so IDENT must not be
  // REQ.Id itself.
  SET_DEF_RD(REQ);
  setFields(REQ, ADDR_SRC, FUNC, ADDR_DATA, CNT_DATA, IDENT);
  switch (FUNC) {
    case READ_DATA_HOST_RAM:
      REQ.Count_in_waite = 20;
      REQ.Count_repeat = IDENT == QLatin1String("rdTest") ? 0 : 2;
      break;
    case READ_DATA_HOST_EEPROM:
      REQ.Count_in_waite = 25;
      // Five resends make up to six sends, 150 ticks of waiting in all.
      REQ.Count_repeat = 5;
      break;
    case READ_DATA_HOST_EVENT_BUF:
      // A journal block read is not resent: a unit may answer a repeated
      // request with the next block of its stream, and the block lost would
      // leave a gap no one sees. A read of all events that loses a block
      // starts its journal again instead.
      REQ.Count_in_waite = 60;
      REQ.Count_repeat = 0;
      break;
    case READ_DATA_SERIAL_FRAM:
      REQ.Count_in_waite = 40;
      REQ.Count_repeat = 2;
      break;
    default:
      REQ.Count_in_waite = 10;
      REQ.Count_repeat = 2;
      break;
  }
}

void SET_WR_REQ(TReq_mb& REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT) {
  SET_DEF_WR(REQ);
  setFields(REQ, ADDR_SRC, FUNC, ADDR_DATA, CNT_DATA, IDENT);
  // Runs after SET_DEF_WR, which would put the 2 resends back; other writes keep its 40 ticks and
  // 2 resends.
  if (FUNC == WRITE_DATA_HOST_RAM && IDENT == QLatin1String("wrTest")) REQ.Count_repeat = 0;
}

// The pointer forms ignore null and otherwise forward, so the values live only in the reference
// forms.
void SET_DEF_RD(TReq_mb* REQ) {
  if (REQ) SET_DEF_RD(*REQ);
}
void SET_DEF_WR(TReq_mb* REQ) {
  if (REQ) SET_DEF_WR(*REQ);
}
void SET_RD_REQ(TReq_mb* REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT) {
  if (REQ) SET_RD_REQ(*REQ, ADDR_SRC, FUNC, ADDR_DATA, CNT_DATA, IDENT);
}
void SET_WR_REQ(TReq_mb* REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT) {
  if (REQ) SET_WR_REQ(*REQ, ADDR_SRC, FUNC, ADDR_DATA, CNT_DATA, IDENT);
}
