#pragma once
// Requests to the unit: function codes, the queued request record, the
// request descriptor through which windows define and queue their requests,
// and the routines that prepare a descriptor for a read or a write.
#include <QObject>
#include <QPointer>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class TLink_mb;
class TReq_mb;

// ---------------------------------------------------------------- frame layout
// Named offsets of the 2/2 header layout (address, code, begin address, count).
inline constexpr int INDEX_ADRESS = 0;
inline constexpr int INDEX_CODE = 1;
inline constexpr int INDEX_BEG_ADRESS = 2;
inline constexpr int INDEX_COUNT_BYTE = 4;
// 6 header + 1024 data + 2 CRC: the part of the frame buffers cleared on reset.
inline constexpr int MAX_SIZE_KADR = 1032;
// Size of each frame buffer (indices 0..4096).
inline constexpr int KADR_SIZE = 4097;
// Number of slots of the request ring.
inline constexpr int MAX_REQ = 128;
// Codes up to this value are standard Modbus codes for the data accessors.
inline constexpr uint8_t SYS_CODE_MODBUS = 50;
// Mask applied to the reply's function byte before comparing it.
inline constexpr uint8_t MASK_FUNC = 0x7F;

// ---------------------------------------------------------------- function codes
// All codes the unit knows. Several names share a value. The codes the
// program uses are also available outside the namespace (below).
namespace mbfunc {
// data transfer
inline constexpr uint8_t WRITE_DATA_DSP_DM = 64;
inline constexpr uint8_t WRITE_DATA_DSP_PM = 65;
inline constexpr uint8_t WRITE_DATA_DSP_IO = 66;
inline constexpr uint8_t WRITE_DATA_HOST_RAM = 67;
inline constexpr uint8_t WRITE_DATA_HOST_EEPROM = 68;
inline constexpr uint8_t WRITE_DATA_HOST_TEST_DUTY = 69;
inline constexpr uint8_t READ_DATA_DSP_DM = 70;
inline constexpr uint8_t READ_DATA_DSP_PM = 71;
inline constexpr uint8_t READ_DATA_DSP_IO = 72;
inline constexpr uint8_t READ_DATA_HOST_RAM = 73;
inline constexpr uint8_t READ_DATA_HOST_EEPROM = 74;
inline constexpr uint8_t READ_DATA_HOST_EVENT_BUF = 75;
// host control
inline constexpr uint8_t WRITE_HOST_CONTROL_REG = 76;
inline constexpr uint8_t WRITE_HOST_SET_WORK = 77;
inline constexpr uint8_t WRITE_HOST_SET_IDLE = 78;
inline constexpr uint8_t WRITE_HOST_SET_TEST = 79;
inline constexpr uint8_t WRITE_REESTR = 80;
inline constexpr uint8_t READ_REESTR = 81;
inline constexpr uint8_t READ_BLANK_DATA = 82;
inline constexpr uint8_t READ_ID_DATA_HOST = 83;
inline constexpr uint8_t EXCHANGE_HOST_MONITORING = 84;
inline constexpr uint8_t RESTART_HOST = 85;
inline constexpr uint8_t WRITE_TAIL_EVENT_BUF = 86;
inline constexpr uint8_t WRITE_REAL_TIME = 87;
inline constexpr uint8_t READ_TEST_INF = 88;
inline constexpr uint8_t READ_DATA_SERIAL_FRAM = 89;
// loader and test
inline constexpr uint8_t START_BOOT = 96;
inline constexpr uint8_t END_BOOT = 97;
inline constexpr uint8_t START_TEST = 98;
inline constexpr uint8_t STOP_TEST = 99;
inline constexpr uint8_t WRITE_MASK_TEST = 100;
inline constexpr uint8_t START_TEST_CYCLE = 101;
inline constexpr uint8_t STOP_TEST_CYCLE = 102;
inline constexpr uint8_t WRITE_GLOBAL_DATA_HOST = 103;
inline constexpr uint8_t DELAY_START_TEST = 104;
inline constexpr uint8_t CONNECT_BOOT_LOADER = 105;
inline constexpr uint8_t WRITE_PROGRAMM_PAGE = 106;
inline constexpr uint8_t VERIFY_PROGRAMM_PAGE = 107;
inline constexpr uint8_t START_APPLICATION = 108;
inline constexpr uint8_t START_BOOT_LOADER = 109;
// other named codes
inline constexpr uint8_t CF_READ_DATA_SERIAL_FLSH = 104;
inline constexpr uint8_t READ_DATA_SCRIBR_BUF = 105;
inline constexpr uint8_t WRITE_TAIL_SCRIBR_BUF = 110;
inline constexpr uint8_t EXCHANGE_DATA_HOST_RAM = 112;
inline constexpr uint8_t TYPE_LF = 112;
inline constexpr uint8_t ON_FORC = 113;
inline constexpr uint8_t OFF_FORC = 114;
inline constexpr uint8_t READ_PARAM = 115;
inline constexpr uint8_t READ_STATE = 116;
inline constexpr uint8_t TEST_REGIM = 117;
inline constexpr uint8_t AUTO_REGIM = 118;
inline constexpr uint8_t READ_ENCLOSED_REQ = 128;
inline constexpr uint8_t REFUSAL_ENCLOSED_REQ = 129;
inline constexpr uint8_t EXCPECT_ENCLOSED_REQ = 130;
inline constexpr uint8_t READY_ENCLOSED_REQ = 131;
inline constexpr uint8_t READ_TIME_OTKAT = 140;
inline constexpr uint8_t READ_OTKAT_PARAM = 141;
inline constexpr uint8_t WRITE_DATA_SERIAL_FRAM = 144;
inline constexpr uint8_t CODE_WRITE_KOEF_UM = 144;
inline constexpr uint8_t CODE_WRITE_KOEF_LF = 145;
inline constexpr uint8_t CODE_READ_KOEF_UM = 146;
inline constexpr uint8_t CODE_READ_KOEF_LF = 147;
inline constexpr uint8_t CODE_CALIBR_LF_WRITE = 148;
}  // namespace mbfunc

// The seven codes the program sends.
using mbfunc::READ_DATA_HOST_EEPROM;
using mbfunc::READ_DATA_HOST_EVENT_BUF;
using mbfunc::READ_DATA_HOST_RAM;
using mbfunc::READ_DATA_SERIAL_FRAM;
using mbfunc::WRITE_DATA_HOST_EEPROM;
using mbfunc::WRITE_DATA_HOST_RAM;
using mbfunc::WRITE_TAIL_EVENT_BUF;

// ---------------------------------------------------------------- request kinds
// Kind of a request.
//  moRead  - the reply carries data; the handler is called after the reply.
//  moWrite - the handler fills the data before sending; success -> OnTicket.
//  moSys   - the handler is called before sending and after the reply, and a
//            reply with any function code is accepted.
enum TMode_operate : uint8_t { moRead = 0, moWrite = 1, moSys = 2 };

// Handler of a request. For writes OpSys is true on entry; clearing it
// cancels the transmission. For reads OpSys is false on entry; setting it runs
// the same request again at once (next page of a paged read).
using TEvent_Req = std::function<void(bool& OpSys)>;
// The link's no-answer handler. Cancel is false on entry; setting it keeps the
// failed request at the head and reports it again on the next tick.
using TEvent_Err = std::function<void(bool& Cancel)>;

// ---------------------------------------------------------------- queued request
// One queued request: a value copied into and out of the queue.
struct TRequest_bus {
  QString ID;                    // dispatch key of the owner ("rdJKI", "wrClock", ...)
  TMode_operate MODE = moRead;
  uint8_t ADRESS = 0;            // station address; 0 is never transmitted
  uint8_t CODE_FUNC = 0;
  uint16_t BEG_ADRESS = 0;       // begin address in the unit's memory
  uint16_t COUNT_BYTE = 0;       // bytes requested (read) or sent (write, system)
  TEvent_Req ONEVENT_REQ;        // may be empty
  int32_t COUNT_REPEAT = 2;      // resends left; decremented in the queued copy
  int32_t REPEATS_GIVEN = 2;     // resends it was queued with
  int32_t COUNT_IN_WAITE = 2;    // ticks to wait for the reply after each send
  bool AUTO_REPEAT = false;      // re-queue a fresh copy when completed
  QPointer<TReq_mb> FREQ_MB;     // descriptor it was made from (null when gone)
  // The link session that queued it (stamped by the link). A request never
  // outlives its session: nothing of it reaches the next connection.
  int session = 0;
  // A write's data, fixed when it was queued (payloadFixed): what goes out
  // is what the owner asked for then, whatever has changed since.
  QByteArray payload;
  bool payloadFixed = false;
};

// ---------------------------------------------------------------- descriptor
// Request descriptor: a window's definition of one request, bound to a link.
// Its properties are plain members; assigning them only stores the value.
class TReq_mb : public QObject {
  Q_OBJECT
 public:
  // A descriptor made in code starts as a 64-byte Host RAM read from station 1.
  explicit TReq_mb(TLink_mb* link = nullptr, QObject* parent = nullptr);
  ~TReq_mb() override;

  QString Id = QStringLiteral("чтение состояния Host RAM");
  TMode_operate Mode = moRead;
  uint8_t Adress = 1;
  uint8_t Code_func = READ_DATA_HOST_RAM;
  uint16_t Beg_adress = 0;
  uint16_t Count_byte = 64;
  int32_t Count_repeat = 2;
  int32_t Count_in_waite = 2;
  bool Auto_repeat = false;
  QPointer<TLink_mb> Link;
  TEvent_Req OnData_Req;

  // 0 -> moRead, 1 -> moWrite, 2 -> moSys; other numbers leave Mode as it is.
  void SETMODE_OP(int mode);
  // Queues a request built from the properties on Link; no link: nothing.
  void WRITE_REQUEST();
  // The request this descriptor would queue now.
  TRequest_bus toRequest();
};

// ---------------------------------------------------------------- set-up routines
// Default read: station 1, code 73, begin 0, 97 bytes, 10 ticks, 2 resends, no Id.
void SET_DEF_RD(TReq_mb& REQ);
void SET_DEF_RD(TReq_mb* REQ);
// Default write: station 2, code 68, begin 0, 0 bytes, 40 ticks, 2 resends, "wrParamPrc".
void SET_DEF_WR(TReq_mb& REQ);
void SET_DEF_WR(TReq_mb* REQ);
// SET_DEF_RD + the given fields, then the wait/resend budget of the code:
// 73 -> 20 ticks (no resend for "rdTest"), 74 -> 25/5, 75 -> 60/0, 89 -> 40/2, else 10/2.
void SET_RD_REQ(TReq_mb& REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT);
void SET_RD_REQ(TReq_mb* REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT);
// SET_DEF_WR + the given fields; "wrTest" with code 67 gets no resend.
void SET_WR_REQ(TReq_mb& REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT);
void SET_WR_REQ(TReq_mb* REQ, uint8_t ADDR_SRC, uint8_t FUNC, uint16_t ADDR_DATA, uint16_t CNT_DATA,
                const QString& IDENT);
