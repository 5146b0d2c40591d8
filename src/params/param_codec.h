#pragma once
// Parameter blocks on the link: read replies become records, the edit copies
// become write blocks, and the codings that pack several record bytes into
// one list of the editor (channel mode, retransmission channel, GPS list).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/param_store.h"

namespace params {

// The four parameter blocks of a unit.
enum class ParamBlock { Tx, Rx, Ln, Tcp };

// Block of a request identifier ("rdParamTx", "wrParamLn", ...); false when
// the identifier names no parameter block.
bool blockOfRequest(const QString& id, ParamBlock* block);

// Outcome of decoding one read reply.
struct DecodeResult {
  int received = 0;   // bytes the reply carried
  int expected = 0;   // bytes the request asked for
  bool shortReply() const { return received < expected; }
};

// Decodes a read reply into the read copies and starts the block's edit
// copies from them. Tx: bytes 0..27 become PARAMCONFTX when verPo > 51,
// bytes 0..23 PARAMCONFTX_OLD otherwise; bytes 32..144 PARAMCOMMTX. Rx alike
// (24 / 20 bytes, bytes 32..206). Ln: 13 bytes of PARAMLN. Tcp: 18 bytes of
// PARAMTCP. Record bytes the reply does not cover are zeroed, so nothing of
// an earlier unit stays; the reply is never read past its end.
DecodeResult decodeParamReply(TParamStore& s, ParamBlock block, const QByteArray& reply, int verPo, int expected);

// Transfer block of a write (256 bytes): for Tx and Rx the configuration edit
// copy of the layout in force at byte 0 (bytes up to 31 zero), the command
// edit copy at byte 32; for Ln WRPARAMLN; for Tcp PARAMTCP. The link sends
// the first `count` bytes.
QByteArray assembleWriteBlock(const TParamStore& s, ParamBlock block, int verPo);

// A transmitter write of this firmware has a known length: structure lengths
// in force, version 0, or 4.0 .. 7.1. Any other version is refused: a
// guessed write length could overwrite the unit's memory.
bool txWriteLengthKnown(int verPo, bool structLengthsInForce);

// Full scale of the progress bars for a block: 145, 207, 13, 18.
int progressScale(ParamBlock block);

// ---- channel mode: HIGHFREQ, LOWFREQ, DIGCHAN, OPTOCHAN as one list
const QStringList& channelModeItems();
struct ChannelBytes {
  uint8_t HIGHFREQ = 0, LOWFREQ = 0, DIGCHAN = 0, OPTOCHAN = 0;
};
// List item of the four bytes; `current` when HIGHFREQ holds a value the list
// has no item for.
int channelModeItem(const ChannelBytes& c, int current);
// Bytes of a list item; item < 0 (no selection) leaves `c` unchanged.
ChannelBytes channelModeBytes(int item, const ChannelBytes& c);

// ---- transmitter retransmission channel: LOWRETR and DIGRETR as one list
const QStringList& retransItems();  // "НЧ", "ЦС", "Выкл", "ВОЛС", "61850"
int retransItem(uint8_t LOWRETR, uint8_t DIGRETR, uint8_t OPTOCHAN, int current);
void retransBytes(int item, uint8_t* LOWRETR, uint8_t* DIGRETR);

// ---- GPS synchronisation interface: four speeds for versions 0 and 6.3 to
// 7.0, off/on for every other version. The stored value is the item index in
// both lists and both directions.
QStringList gpsItems(int verPo);
bool gpsHasSpeeds(int verPo);

}  // namespace params
