#pragma once
// Parameter records of the unit, byte for byte as they travel over the link
// and lie in files. Every field is one byte; command sets are 4 bytes (bit j of
// byte b is command 8b+j+1), per-command tables 32 bytes (element i is command i+1).
#include <QString>
#include <cstdint>

#include "common/struct_lengths.h"

// Named lengths of the firmware generations.
constexpr int LENGHT_CONF_TX = 24;
constexpr int LENGHT_CONF_TX_V58 = 27;
constexpr int LENGHT_CONF_TX_V70 = 28;
constexpr int LENGHT_COMM_TX = 80;
constexpr int LENGHT_COMM_TX_V62 = 112;
constexpr int LENGHT_COMM_TX_V63 = 113;
constexpr int LENGHT_COMM_TX_V70 = 113;
constexpr int LENGHT_CONF_RX = 20;
constexpr int LENGHT_CONF_RX_V58 = 22;
constexpr int LENGHT_CONF_RX_V63 = 23;
constexpr int LENGHT_CONF_RX_V70 = 24;
constexpr int LENGHT_COMM_RX = 175;
constexpr int MAX_PARAM_LNET_V52 = 5;
constexpr int MAX_PARAM_LNET_V58 = 9;
constexpr int MAX_PARAM_LNET_V62 = 10;
constexpr int MAX_PARAM_LNET_V63 = 12;
constexpr int MAX_PARAM_LNET_V64 = 13;
constexpr int VIRT_ADDR_WR_LNET = 592;
constexpr int SIZE_PA = 32;

// Where the blocks lie: host RAM (station 1) for the transfer block and the
// local-network record, EEPROM of the Ethernet board (station 250) for its record.
constexpr int ADDR_PARAM_BLOCK = 144;
constexpr int PARAM_BLOCK_COMM_OFFSET = 32;  // configuration zero-padded to 32 bytes
constexpr int PARAM_BLOCK_SIZE = 256;        // work buffer of a transfer block
constexpr int STATION_HOST = 1;
constexpr int STATION_PKD = 250;
constexpr int ADDR_PARAM_TCP = 0;

#pragma pack(push, 1)

// Transmitter configuration, current layout (firmware 5.2 and later).
struct TPARAMCONFTX {
  uint8_t QUANTIN = 0;       // 0
  uint8_t BASECF = 0;        // 1
  uint8_t TDLITCF = 0;       // 2
  uint8_t HIGHFREQ = 0;      // 3
  uint8_t LOWFREQ = 0;       // 4
  uint8_t DIGCHAN = 0;       // 5
  uint8_t OPTOCHAN = 0;      // 6
  uint8_t DUBLSDC = 0;       // 7
  uint8_t TELEMEH = 0;       // 8
  uint8_t DIGRETR = 0;       // 9
  uint8_t LOWRETR = 0;       // 10
  uint8_t RETRINF = 0;       // 11
  uint8_t CLOCKSNH = 0;      // 12
  uint8_t SYMMETRLF = 0;     // 13
  uint8_t NET485 = 0;        // 14
  uint8_t COM232 = 0;        // 15
  uint8_t TIPRELEPA = 0;     // 16
  uint8_t TIPRELEALARM = 0;  // 17
  uint8_t TIPRELEWARN = 0;   // 18
  uint8_t TXTOBMK = 0;       // 19 (5.1)
  uint8_t GPS_SNH = 0;       // 20 (5.1)
  uint8_t IMIT_MAN = 0;      // 21 (5.1)
  uint8_t REJM64K = 0;       // 22 (5.1)
  uint8_t TIMEBLKIN = 0;     // 23 (5.8)
  uint8_t NOTENU2 = 0;       // 24 (5.8)
  uint8_t POSLEDOK = 0;      // 25 (5.8)
  uint8_t TX_DRT = 0;        // 26 (5.8)
  uint8_t TAVTOREG = 0;      // 27 (7.0)
};
static_assert(sizeof(TPARAMCONFTX) == 28);

// Transmitter configuration, old layout (firmware below 5.2).
struct TPARAMCONFTX_OLD {
  uint8_t QUANTIN = 0;       // 0
  uint8_t BASECF = 0;        // 1
  uint8_t TDLITCF = 0;       // 2
  uint8_t HIGHFREQ = 0;      // 3
  uint8_t LOWFREQ = 0;       // 4
  uint8_t DIGCHAN = 0;       // 5
  uint8_t OPTOCHAN = 0;      // 6
  uint8_t DUBLSDC = 0;       // 7
  uint8_t TELEMEH = 0;       // 8
  uint8_t DIGRETR = 0;       // 9
  uint8_t LOWRETR = 0;       // 10
  uint8_t RETRINF = 0;       // 11
  uint8_t CLOCKSNH = 0;      // 12
  uint8_t SYMMETRLF = 0;     // 13
  uint8_t NET485 = 0;        // 14
  uint8_t COM232 = 0;        // 15
  uint8_t NETADDR = 0;       // 16
  uint8_t TIPRELEPA = 0;     // 17
  uint8_t TIPRELEALARM = 0;  // 18
  uint8_t TIPRELEWARN = 0;   // 19
  uint8_t TXTOBMK = 0;       // 20
  uint8_t LN_CHET = 0;       // 21
  uint8_t GPS_SNH = 0;       // 22
  uint8_t IMIT_MAN = 0;      // 23
};
static_assert(sizeof(TPARAMCONFTX_OLD) == 24);

// Transmitter command parameters.
struct TPARAMCOMMTX {
  uint8_t DELAY_ONPA = 0;          // 0
  uint8_t DELAY_PA = 0;            // 1
  uint8_t DELAY_OFFPA = 0;         // 2
  uint8_t SYN_PA = 0;              // 3
  uint8_t PA_BLOCK[4] = {};        // 4: command set
  uint8_t PA_LONG[4] = {};         // 8: command set
  uint8_t PA_CRETR[4] = {};        // 12: command set
  uint8_t FREQ1PA[SIZE_PA] = {};   // 16
  uint8_t FREQ2PA[SIZE_PA] = {};   // 48
  uint8_t TZKPA[SIZE_PA] = {};     // 80
  uint8_t TMAX_LONGPA = 0;         // 112
};
static_assert(sizeof(TPARAMCOMMTX) == 113);

// Receiver configuration, current layout (firmware 5.2 and later).
struct TPARAMCONFRX {
  uint8_t TIMERST = 0;       // 0
  uint8_t QUANTOUT = 0;      // 1
  uint8_t HIGHFREQ = 0;      // 2
  uint8_t LOWFREQ = 0;       // 3
  uint8_t DIGCHAN = 0;       // 4
  uint8_t OPTOCHAN = 0;      // 5
  uint8_t DUBLSDC = 0;       // 6
  uint8_t DIGRETR = 0;       // 7
  uint8_t CLOCKSNH = 0;      // 8
  uint8_t KORRSNH = 0;       // 9
  uint8_t NET485 = 0;        // 10
  uint8_t COM232 = 0;        // 11
  uint8_t TIPRELEPA = 0;     // 12
  uint8_t TIPRELEALARM = 0;  // 13
  uint8_t TIPRELEWARN = 0;   // 14
  uint8_t NEWKS = 0;         // 15 (5.1)
  uint8_t PRM_GEN = 0;       // 16 (5.1)
  uint8_t GPS_SNH = 0;       // 17 (5.1)
  uint8_t REJM64K = 0;       // 18 (5.1)
  uint8_t CHANTPF = 0;       // 19 (5.5)
  uint8_t DLITOTSCF = 0;     // 20 (5.5)
  uint8_t RX_DRT = 0;        // 21 (5.5)
  uint8_t AVTOVVOD = 0;      // 22 (6.3)
  uint8_t TAVTOREG = 0;      // 23 (7.0)
};
static_assert(sizeof(TPARAMCONFRX) == 24);

// Receiver configuration, old layout (firmware below 5.2).
struct TPARAMCONFRX_OLD {
  uint8_t TIMERST = 0;       // 0
  uint8_t QUANTOUT = 0;      // 1
  uint8_t HIGHFREQ = 0;      // 2
  uint8_t LOWFREQ = 0;       // 3
  uint8_t DIGCHAN = 0;       // 4
  uint8_t OPTOCHAN = 0;      // 5
  uint8_t DUBLSDC = 0;       // 6
  uint8_t DIGRETR = 0;       // 7
  uint8_t CLOCKSNH = 0;      // 8
  uint8_t KORRSNH = 0;       // 9
  uint8_t NET485 = 0;        // 10
  uint8_t COM232 = 0;        // 11
  uint8_t NETADDR = 0;       // 12
  uint8_t TIPRELEPA = 0;     // 13
  uint8_t TIPRELEALARM = 0;  // 14
  uint8_t TIPRELEWARN = 0;   // 15
  uint8_t NEWKS = 0;         // 16
  uint8_t PRM_GEN = 0;       // 17
  uint8_t LN_CHET = 0;       // 18
  uint8_t GPS_SNH = 0;       // 19
};
static_assert(sizeof(TPARAMCONFRX_OLD) == 20);

// Receiver command parameters.
struct TPARAMCOMMRX {
  uint8_t DELAY_ONPA = 0;              // 0
  uint8_t DELAY_PA = 0;                // 1
  uint8_t SYN_PA = 0;                  // 2
  uint8_t PA_LONG[4] = {};             // 3: command set
  uint8_t PA_CCHAN[4] = {};            // 7: command set
  uint8_t PA_CRETR[4] = {};            // 11: command set
  uint8_t FREQ1PA[SIZE_PA] = {};       // 15
  uint8_t FREQ2PA[SIZE_PA] = {};       // 47
  uint8_t RELETOPA[SIZE_PA] = {};      // 79: per relay
  uint8_t TIMEOFFRELE[SIZE_PA] = {};   // 111: per relay, 10 ms units
  uint8_t SMPRCOMCS[SIZE_PA] = {};     // 143
};
static_assert(sizeof(TPARAMCOMMRX) == 175);

// Local-network (telemechanics) parameters (firmware 5.2 and later).
struct TPARAMLNET {
  uint8_t NETADDR = 0;      // 0 (5.2)
  uint8_t PROFILLN = 0;     // 1 (5.2)
  uint8_t SINHRLN = 0;      // 2 (5.2)
  uint8_t CNTADRASDU = 0;   // 3 (5.2)
  uint8_t LN_CHET = 0;      // 4 (5.2)
  uint8_t LN_TDK_1 = 0;     // 5 (5.8)
  uint8_t LN_TDK_2 = 0;     // 6 (5.8)
  uint8_t CNTCAUSE = 0;     // 7 (5.8)
  uint8_t CNTADRROBJ = 0;   // 8 (5.8)
  uint8_t TIPTIMETDK1 = 0;  // 9 (6.2)
  uint8_t TIPANSWITRG = 0;  // 10 (6.3)
  uint8_t CLS2POIZM = 0;    // 11 (6.3)
  uint8_t CNTADDRDL = 0;    // 12 (6.4)
};
static_assert(sizeof(TPARAMLNET) == 13);

// Ethernet board ("ПКД") parameters (firmware 7.0 and later).
struct TPARAMTCP {
  uint8_t MACADDR[6] = {};   // 0: transmitted order
  uint8_t IPADDR[4] = {};    // 6: most significant first
  uint8_t NETMASK[4] = {};   // 10
  uint8_t GATEADDR[4] = {};  // 14
};
static_assert(sizeof(TPARAMTCP) == 18);

#pragma pack(pop)

constexpr int SIZE_PARAM_TCP = int(sizeof(TPARAMTCP));
constexpr int SIZE_PARAM_LNET = int(sizeof(TPARAMLNET));

// Transfer block sizes of the largest layouts.
constexpr int PARAM_BLOCK_TX_MAX = PARAM_BLOCK_COMM_OFFSET + int(sizeof(TPARAMCOMMTX));  // 145
constexpr int PARAM_BLOCK_RX_MAX = PARAM_BLOCK_COMM_OFFSET + int(sizeof(TPARAMCOMMRX));  // 207

// Firmware version number of a version text: the characters before and
// after the first "." read as two decimal digits ("Тх 7.0" → 70). Without a
// point the first character is taken twice ("7" → 77); an empty text,
// letters or a point with no character after it give 0.
int32_t firmwareFromText(const QString& v);
// The firmware versions the program knows: 4.0 to 7.1, and 0 (a version
// text that names none). Files naming another version are refused.
constexpr int32_t kNewestKnownFirmware = 71;
inline bool firmwareKnown(int32_t verPo) { return verPo == 0 || (verPo >= 40 && verPo <= kNewestKnownFirmware); }

// Whether replies of this firmware carry the old configuration layout
// (firmware up to 5.1, and an unreadable version 0).
bool confLayoutIsOld(int verPo);

// Transmitter command bytes carried in a transfer block: 80, 112 or 113.
int txCommandBytes(int verPo);

// Byte counts of the parameter requests. With structure lengths in force
// (`inForce` not null) they come from the unit's report; otherwise from the
// firmware version. A version below 4.0 counts as 4.0, one above 7.1 as 7.1.
int txParamCount(int verPo, const TLENGTHSTRUCTS* inForce = nullptr);
int rxParamCount(int verPo, const TLENGTHSTRUCTS* inForce = nullptr);
// Local-network count; 0 when the firmware has no local-network block (below 5.2, not 0).
int lnetParamCount(int verPo, bool transmitter, const TLENGTHSTRUCTS* inForce = nullptr);

// Command set access: command `pa` is 1..32.
bool paSetHas(const uint8_t set[4], int pa);
void paSetPut(uint8_t set[4], int pa, bool on);
