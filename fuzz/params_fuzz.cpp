// Parameter replies of every block and firmware decoded into the store and
// assembled back into write blocks, and the parameter files (".br") of every
// kind loaded from any bytes.
#include "common/records.h"
#include "fuzz_support.h"
#include "params/param_codec.h"
#include "params/param_files.h"
#include "params/param_store.h"
#include "service/passport.h"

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
    (void)params::assembleWriteBlock(*s, block, verPo);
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
