/*
 * Converts parameter blocks between link bytes and the store's records, and packs several record
 * bytes into one list index and back. Decoding fills the read copies, then has the store start the
 * edit copies; assembling a Tx, Rx or Ln write takes those edit copies, while the Tcp block is
 * read into and written from the same PARAMTCP. Both directions must agree on the version that
 * switches the configuration layout and on PARAM_BLOCK_COMM_OFFSET, so a change to either belongs
 * in both functions.
 */
#include "params/param_codec.h"

#include <algorithm>
#include <cstring>

namespace params {

namespace {

// Copies bytes [from, from + n) of the reply into a record, zeroing what the
// reply does not cover.
void take(void* rec, int n, const QByteArray& reply, int from) {
  auto* p = static_cast<uint8_t*>(rec);
  std::memset(p, 0, size_t(n));
  // The clamp covers a reply that ends early: with 40 bytes, from 32 and n 113, 8 bytes are copied
  // and 105 stay zero; with 20 bytes the difference is -12 and nothing is copied.
  const int have = std::clamp(int(reply.size()) - from, 0, n);
  if (have > 0) std::memcpy(p, reply.constData() + from, size_t(have));
}

// Copies the record's memory as it is, so T must be trivially copyable and at + sizeof(T) must fit
// in the block.
template <typename T>
void put(QByteArray& block, int at, const T& rec) {
  std::memcpy(block.data() + at, &rec, sizeof(T));
}

}  // namespace

bool blockOfRequest(const QString& id, ParamBlock* block) {
  struct Row { const char* rd; const char* wr; ParamBlock b; };
  static const Row rows[] = {{"rdParamTx", "wrParamTx", ParamBlock::Tx},
                             {"rdParamRx", "wrParamRx", ParamBlock::Rx},
                             {"rdParamLn", "wrParamLn", ParamBlock::Ln},
                             {"rdParamTcp", "wrParamTcp", ParamBlock::Tcp}};
  for (const Row& r : rows) {
    if (id == QLatin1String(r.rd) || id == QLatin1String(r.wr)) {
      // A null block is allowed when only the yes or no matters; without a match *block keeps its
      // value.
      if (block) *block = r.b;
      return true;
    }
  }
  return false;
}

DecodeResult decodeParamReply(TParamStore& s, ParamBlock block, const QByteArray& reply, int verPo, int expected) {
  DecodeResult r;
  r.received = int(reply.size());
  r.expected = expected;
  // The same boundary as in assembleWriteBlock: 51 and below, version 0 included, is the old
  // layout, 52 and above the current one.
  const bool current = verPo > 51;
  s.SOURCE = TParamSource::Unit;
  switch (block) {
    case ParamBlock::Tx:
      if (current) take(&s.PARAMCONFTX, sizeof(TPARAMCONFTX), reply, 0);
      else take(&s.PARAMCONFTX_OLD, sizeof(TPARAMCONFTX_OLD), reply, 0);
      take(&s.PARAMCOMMTX, sizeof(TPARAMCOMMTX), reply, PARAM_BLOCK_COMM_OFFSET);
      // Comes after both records are filled, because the edit copies start from them.
      s.startEditCopiesTx();
      break;
    case ParamBlock::Rx:
      if (current) take(&s.PARAMCONFRX, sizeof(TPARAMCONFRX), reply, 0);
      else take(&s.PARAMCONFRX_OLD, sizeof(TPARAMCONFRX_OLD), reply, 0);
      take(&s.PARAMCOMMRX, sizeof(TPARAMCOMMRX), reply, PARAM_BLOCK_COMM_OFFSET);
      s.startEditCopiesRx();
      break;
    case ParamBlock::Ln:
      take(&s.PARAMLN, sizeof(TPARAMLNET), reply, 0);
      s.startEditCopiesLn();
      break;
    case ParamBlock::Tcp:
      take(&s.PARAMTCP, sizeof(TPARAMTCP), reply, 0);
      s.boardRecordRead = true;
      s.boardFromTemplate = false;
      break;
  }
  return r;
}

QByteArray assembleWriteBlock(const TParamStore& s, ParamBlock block, int verPo) {
  // Zero filling gives the gap between the configuration and the command record a fixed content.
  QByteArray b(PARAM_BLOCK_SIZE, '\0');
  const bool old = verPo < 52;
  switch (block) {
    case ParamBlock::Tx:
      if (old) put(b, 0, s.WRPARAMCONFTX_OLD);
      else put(b, 0, s.WRPARAMCONFTX);
      put(b, PARAM_BLOCK_COMM_OFFSET, s.WRPARAMCOMMTX);
      break;
    case ParamBlock::Rx:
      if (old) put(b, 0, s.WRPARAMCONFRX_OLD);
      else put(b, 0, s.WRPARAMCONFRX);
      put(b, PARAM_BLOCK_COMM_OFFSET, s.WRPARAMCOMMRX);
      break;
    case ParamBlock::Ln: put(b, 0, s.WRPARAMLN); break;
    case ParamBlock::Tcp: put(b, 0, s.PARAMTCP); break;
  }
  return b;
}

bool txWriteLengthKnown(int verPo, bool structLengthsInForce) {
  return structLengthsInForce || verPo == 0 || (verPo >= 40 && verPo <= 71);
}

int progressScale(ParamBlock block) {
  switch (block) {
    case ParamBlock::Tx: return PARAM_BLOCK_TX_MAX;
    case ParamBlock::Rx: return PARAM_BLOCK_RX_MAX;
    case ParamBlock::Ln: return SIZE_PARAM_LNET;
    case ParamBlock::Tcp: return SIZE_PARAM_TCP;
  }
  return 0;
}

// ---------------------------------------------------------------- channel mode

const QStringList& channelModeItems() {
  // The positions are the item numbers used in channelModeItem and channelModeBytes, so a new text
  // goes at the end.
  static const QStringList items = {
      QStringLiteral("ВЧ-ЗАРНИК"), QStringLiteral("ВЧ-ВЧТО-1"), QStringLiteral("ВЧ-ВЧТО-2"), QStringLiteral("НЧ"),
      QStringLiteral("ЦК"),        QStringLiteral("ВОЛС"),      QStringLiteral("Выкл"),      QStringLiteral("ВЧ-инверс")};
  return items;
}

int channelModeItem(const ChannelBytes& c, int current) {
  // HIGHFREQ outranks the other bytes: HIGHFREQ 2 with LOWFREQ 1 gives item 1. Its value 4 maps to
  // item 7, not 3.
  if (c.HIGHFREQ != 0) {
    switch (c.HIGHFREQ) {
      case 1: return 0;
      case 2: return 1;
      case 3: return 2;
      case 4: return 7;
      default: return current;
    }
  }
  if (c.LOWFREQ != 0) return 3;
  if (c.DIGCHAN != 0) return 4;
  if (c.OPTOCHAN != 0) return 5;
  return 6;
}

ChannelBytes channelModeBytes(int item, const ChannelBytes& c) {
  // Starts from zeros, so choosing an item clears the other modes.
  ChannelBytes r;
  switch (item) {
    case 0: r.HIGHFREQ = 1; break;
    case 1: r.HIGHFREQ = 2; break;
    case 2: r.HIGHFREQ = 3; break;
    case 3: r.LOWFREQ = 1; break;
    case 4: r.DIGCHAN = 1; break;
    case 5: r.OPTOCHAN = 1; break;
    case 6: break;
    case 7: r.HIGHFREQ = 4; break;
    default: return c;
  }
  return r;
}

// ---------------------------------------------------------------- retransmission

const QStringList& retransItems() {
  static const QStringList items = {QStringLiteral("НЧ"), QStringLiteral("ЦС"), QStringLiteral("Выкл"),
                                    QStringLiteral("ВОЛС"), QStringLiteral("61850")};
  return items;
}

int retransItem(uint8_t LOWRETR, uint8_t DIGRETR, uint8_t OPTOCHAN, int current) {
  if (LOWRETR == 1) return 0;
  switch (DIGRETR) {
    case 0: return 2;
    // DIGRETR 1 stands for two items, and only OPTOCHAN tells them apart.
    case 1: return OPTOCHAN != 0 ? 3 : 1;
    case 2: return 4;
    default: return OPTOCHAN != 0 ? 3 : current;
  }
}

void retransBytes(int item, uint8_t* LOWRETR, uint8_t* DIGRETR) {
  switch (item) {
    case 0: *LOWRETR = 1; *DIGRETR = 0; break;
    // Both items store the same bytes and OPTOCHAN is not touched here, so item 3 reads back as 1
    // while OPTOCHAN is 0.
    case 1:
    case 3: *LOWRETR = 0; *DIGRETR = 1; break;
    case 4: *LOWRETR = 0; *DIGRETR = 2; break;
    default: *LOWRETR = 0; *DIGRETR = 0; break;
  }
}

// ---------------------------------------------------------------- GPS

bool gpsHasSpeeds(int verPo) { return verPo == 0 || (verPo >= 63 && verPo <= 70); }

QStringList gpsItems(int verPo) {
  if (gpsHasSpeeds(verPo))
    return {QStringLiteral("Выкл"), QStringLiteral("4800бит/с"), QStringLiteral("9600бит/с"),
            QStringLiteral("38400бит/с")};
  return {QStringLiteral("Выкл"), QStringLiteral("Вкл")};
}

}  // namespace params
