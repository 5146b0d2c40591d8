// The data of the frame being sent and of the reply received, read and
// written by position, as the request handlers see them.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "link/link_mb.h"

// ------------------------------------------------------------------ frame data accessors

void TLink_mb::WRITEDATA(uint16_t INDEX, uint8_t VOL) {
  // INDEX counts data bytes behind the header: with both field widths at 2 the header is 6 bytes
  // long, so INDEX 3 lands in KADR_PRD[9].
  const int p = headerLength() + INDEX;
  if (p < KADR_SIZE) KADR_PRD[p] = VOL;
}

void TLink_mb::WRITEDATAW(uint16_t INDEX, uint16_t VOL) {
  const int p = headerLength() + 2 * int(INDEX);
  // Both bytes must fit; a word that would straddle the end of the buffer is dropped whole.
  if (p + 1 < KADR_SIZE) zl::putLE16(KADR_PRD + p, VOL);
}

uint8_t TLink_mb::READDATA(uint16_t INDEX) const {
  const int p = replyDataOffset() + INDEX;
  return p < KADR_SIZE ? KADR_PRM[p] : 0;
}

uint16_t TLink_mb::READDATAW(uint16_t INDEX) const {
  const int p = replyDataOffset() + 2 * int(INDEX);
  return p + 1 < KADR_SIZE ? zl::getLE16(KADR_PRM + p) : 0;
}

void TLink_mb::BLOCKWRITEDATA(const void* BUF, int32_t COUNT, int32_t SHIFT) {
  if (!BUF || COUNT <= 0 || SHIFT < 0) return;
  // The head request decides what SHIFT counts from: the data field for codes above
  // SYS_CODE_MODBUS, the first byte of the frame for the others.
  const int base = FREQ[N_REQ % MAX_REQ].CODE_FUNC > SYS_CODE_MODBUS ? headerLength() : 0;
  // Summed in 64 bits, so a huge SHIFT cannot wrap to a valid position.
  const int64_t start = int64_t(base) + SHIFT;
  if (start >= KADR_SIZE) return;
  const int64_t n = std::min<int64_t>(COUNT, KADR_SIZE - start);
  std::memcpy(KADR_PRD + start, BUF, size_t(n));
}

void TLink_mb::BLOCKREADDATA(void* BUF, int32_t COUNT, int32_t SHIFT) const {
  if (!BUF || COUNT <= 0) return;
  // Cleared before the range checks, so whatever the copy below does not fill reads as 0.
  std::memset(BUF, 0, size_t(COUNT));
  if (SHIFT < 0) return;
  const int base = FREQ[N_REQ % MAX_REQ].CODE_FUNC > SYS_CODE_MODBUS ? replyDataOffset() : 0;
  const int64_t start = int64_t(base) + SHIFT;
  if (start >= KADR_SIZE) return;
  const int64_t n = std::min<int64_t>(COUNT, KADR_SIZE - start);
  std::memcpy(BUF, KADR_PRM + start, size_t(n));
}
