// Parameter replies of every block and firmware decoded into the store and
// assembled back into write blocks, and the parameter files (".br") of every
// kind loaded from any bytes.
//
// Property: a reply decoded and assembled again gives back the reply's bytes
// wherever the records carry them (the configuration record of the layout in
// force from byte 0, the command record from byte 32; Ln and Tcp from byte
// 0), zero where the reply ended before them, and zero in the gap between
// the configuration and the command record.
#include "common/records.h"
#include "fuzz_support.h"
#include "params/param_codec.h"
#include "params/param_files.h"
#include "core/param_store.h"
#include "core/passport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TParamStore* s = new TParamStore;
  fuzz::Bytes in(data, size);
  const int verPo = in.u8() % 80;
  const auto block = params::ParamBlock(in.u8() % 4);
  const int expected = in.u16() % 1100;
  const bool asFile = in.u8() & 1;
  const uint8_t fileKind = in.u8() % 6;
  const QByteArray body = in.rest();

  if (!asFile) {
    params::decodeParamReply(*s, block, body, verPo, expected);
    const QByteArray out = params::assembleWriteBlock(*s, block, verPo);
    if (out.size() != PARAM_BLOCK_SIZE) fuzz::fail("write block of %d bytes", int(out.size()));
    // Byte ranges [from, to) of the block that the records carry.
    int ranges[2][2] = {{0, 0}, {0, 0}};
    const bool current = verPo > 51;
    switch (block) {
      case params::ParamBlock::Tx:
        ranges[0][1] = current ? int(sizeof(TPARAMCONFTX)) : int(sizeof(TPARAMCONFTX_OLD));
        ranges[1][0] = PARAM_BLOCK_COMM_OFFSET;
        ranges[1][1] = PARAM_BLOCK_COMM_OFFSET + int(sizeof(TPARAMCOMMTX));
        break;
      case params::ParamBlock::Rx:
        ranges[0][1] = current ? int(sizeof(TPARAMCONFRX)) : int(sizeof(TPARAMCONFRX_OLD));
        ranges[1][0] = PARAM_BLOCK_COMM_OFFSET;
        ranges[1][1] = PARAM_BLOCK_COMM_OFFSET + int(sizeof(TPARAMCOMMRX));
        break;
      case params::ParamBlock::Ln: ranges[0][1] = int(sizeof(TPARAMLNET)); break;
      case params::ParamBlock::Tcp: ranges[0][1] = int(sizeof(TPARAMTCP)); break;
    }
    for (const auto& r : ranges) {
      for (int i = r[0]; i < r[1]; ++i) {
        const uint8_t want = i < body.size() ? uint8_t(body[i]) : 0;
        if (uint8_t(out[i]) != want)
          fuzz::fail("block %d, firmware %d: write byte %d is %u, the reply had %u", int(block), verPo, i,
                     unsigned(uint8_t(out[i])), unsigned(want));
      }
    }
    // Between and after the records the block is zero.
    for (int i = 0; i < PARAM_BLOCK_SIZE; ++i) {
      const bool carried = (i >= ranges[0][0] && i < ranges[0][1]) || (i >= ranges[1][0] && i < ranges[1][1]);
      if (!carried && out[i] != 0) fuzz::fail("block %d: write byte %d outside the records is not zero", int(block), i);
    }
    return 0;
  }
  static const char* const kNames[] = {"Param_tx", "Param_rx", "Param_ln", "Param_tcp", "Zarnik_context", "Info_tx"};
  TCONTEXT context{};
  static TINFO info;
  ParamRecordSet r;
  r.CONTEXT = spanOf(context);
  r.PARAMCONFTX = spanOf(s->PARAMCONFTX);
  r.PARAMCONFTX_OLD = spanOf(s->PARAMCONFTX_OLD);
  r.PARAMCOMMTX = spanOf(s->PARAMCOMMTX);
  r.PARAMCONFRX = spanOf(s->PARAMCONFRX);
  r.PARAMCONFRX_OLD = spanOf(s->PARAMCONFRX_OLD);
  r.PARAMCOMMRX = spanOf(s->PARAMCOMMRX);
  r.PARAMLN = spanOf(s->PARAMLN);
  r.PARAMTCP = spanOf(s->PARAMTCP);
  r.INFO = spanOf(info);
  const QString base = QLatin1String(kNames[fileKind]);
  fuzz::writeScratchFile(base + QStringLiteral(".br"), body);
  LOADPARAM(fuzz::scratchRoot().path() + QLatin1Char('/'), base, verPo, r);
  return 0;
}
