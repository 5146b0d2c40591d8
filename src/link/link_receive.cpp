// Reception: the reply is assembled from whatever chunks the line gives and
// judged when it is complete or the line falls silent.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/crc16.h"
#include "link/link_detail.h"
#include "link/link_mb.h"

using linkdetail::clampWidth;
using linkdetail::fire;

// ------------------------------------------------------------------ reception

void TLink_mb::SET_PHASE(TPhase_prm_modbus phase) {
  switch (phase) {
    case IN_ERROR:
      fPendingReject = 0;
      fPassedOver.clear();
      WRITE_STR(QStringLiteral("!!!  Ошибка приема: < ") + QString::fromUtf8(ERRORSTRMODBUS[PHASE_PRM % 13]) +
                QStringLiteral(" >"));
      REGISTERRESIVEKADR();
      CURRENT_COUNT = 0;
      PHASE_PRM = IN_ERROR;
      COUNT_WAITE = 0;
      break;
    case IN_ERROR_PARITY:
      WRITE_STR(QStringLiteral("!!!  Ошибка приема: < ") + QString::fromUtf8(ERRORSTRMODBUS[IN_ERROR_PARITY]) +
                QStringLiteral(" >"));
      REGISTERRESIVEKADR();
      CURRENT_COUNT = 0;
      PHASE_PRM = IN_ADRESS;
      break;
    case IN_ADRESS:
      CURRENT_COUNT = 0;
      PHASE_PRM = IN_ADRESS;
      fPendingReject = 0;
      fPassedOver.clear();
      fQuietTicks = 0;
      break;
    default:
      PHASE_PRM = phase;
      break;
  }
}

// Removes count received bytes at position at; later bytes move down.
void TLink_mb::dropBytes(int at, int count, int& end) {
  if (count <= 0) return;
  std::memmove(KADR_PRM + at, KADR_PRM + at + count, size_t(end - at - count));
  end -= count;
}

namespace {
constexpr int kPassedOverKept = 64;  // bytes passed over that the log shows
}

// The receive machine. Bytes come in whatever chunks the transport hands
// over, one at a time included: each is taken where the previous one left
// off. Bytes before the station address are passed over; an address byte
// followed by another function code was not the start of a reply, and the
// search goes on after it. A reply is judged when it is complete (its CRC),
// or, when nothing that came can form one, once the line is silent
// (judgeSilence). Bytes after a complete reply are kept for the next one.
bool TLink_mb::RESIVKADR() {
  const int waiting = std::max(transportWaiting(), 0);
  // Never take more than the reply buffer holds; a valid reply is never longer.
  const int space = KADR_SIZE - std::min<int>(CURRENT_COUNT, KADR_SIZE);
  const int carried = std::min<int>(int(fCarry.size()), space);
  const int wanted = std::min(waiting, space - carried);
  int taken = 0;
  if (wanted > 0) taken = std::clamp(transportReceive(KADR_PRM + CURRENT_COUNT + carried, wanted), 0, wanted);
  if (carried > 0) std::memcpy(KADR_PRM + CURRENT_COUNT, fCarry.constData(), size_t(carried));
  fCarry.clear();
  int got = taken;
  // Bytes beyond the buffer cannot belong to a valid reply: drop them.
  for (int excess = waiting - wanted; excess > 0;) {
    uint8_t scratch[512];
    const int n = transportReceive(scratch, std::min<int>(excess, sizeof scratch));
    if (n <= 0) break;
    got += n;
    excess -= n;
  }
  fFreshBytes = got;
  if (got > 0) fQuietTicks = 0;
  const int n = carried + taken;
  LENGTH_IN_BYTE = uint16_t(n);

  TRequest_bus& r = FREQ[N_REQ % MAX_REQ];
  const int wa = clampWidth(ModeByteAddress);
  const int wc = clampWidth(ModeByteCount);
  const int dataOffset = 2 + wc;
  int end = CURRENT_COUNT + n;
  bool complete = false;

  auto passOver = [&](int at, int count, uint8_t why) {
    const int keep = std::min<int>(count, kPassedOverKept - int(fPassedOver.size()));
    if (keep > 0) fPassedOver.append(reinterpret_cast<const char*>(KADR_PRM + at), keep);
    if (why > fPendingReject) fPendingReject = why;
  };

  // After the announced length: the CRC next, or the data (if they can fit).
  auto lengthTaken = [&]() -> bool {
    if (LENGTH_DATA_PRM == 0) {
      PHASE_PRM = IN_KS_HI;
    } else if (dataOffset + int(LENGTH_DATA_PRM) + 2 > KADR_SIZE) {
      PHASE_PRM = IN_DATA;
      SET_PHASE(IN_ERROR);
      return false;
    } else {
      PHASE_PRM = IN_DATA;
    }
    return true;
  };

  while (CURRENT_COUNT < end && !complete && PHASE_PRM != IN_ERROR) {
    if (PHASE_PRM == IN_ADRESS) {
      // The reply starts at the address byte: bring it to the start of the
      // buffer so that the data offsets hold.
      const uint8_t* at = static_cast<const uint8_t*>(
          std::memchr(KADR_PRM + CURRENT_COUNT, r.ADRESS, size_t(end - CURRENT_COUNT)));
      if (!at) {
        passOver(CURRENT_COUNT, end - CURRENT_COUNT, IN_ADRESS);
        end = CURRENT_COUNT;
        break;
      }
      const int k = int(at - KADR_PRM);
      passOver(CURRENT_COUNT, k - CURRENT_COUNT, k > CURRENT_COUNT ? IN_ADRESS : 0);
      dropBytes(0, k, end);
      CURRENT_COUNT = 0;
      CRC_PRM = crc16Step(0xFFFF, KADR_PRM[0]);
      PHASE_PRM = IN_FUNC;
      ++CURRENT_COUNT;
      continue;
    }
    const uint8_t b = KADR_PRM[CURRENT_COUNT];
    if (PHASE_PRM >= IN_ADR_HI && PHASE_PRM <= IN_DATA) CRC_PRM = crc16Step(CRC_PRM, b);
    bool rejected = false;
    switch (PHASE_PRM) {
      case IN_FUNC: {
        if ((b & MASK_FUNC) != r.CODE_FUNC && r.MODE != moSys) {
          // Not the start of a reply: the search for the address goes on
          // from the byte after the one taken for it.
          CODE_FUNC_PRM = b;  // the log tells what came
          passOver(0, 1, IN_FUNC);
          dropBytes(0, 1, end);
          CURRENT_COUNT = 0;
          PHASE_PRM = IN_ADRESS;
          continue;
        }
        CRC_PRM = crc16Step(CRC_PRM, b);
        CODE_FUNC_PRM = b;
        if (wa == 0 && wc == 1) {
          LENGTH_DATA_PRM = 0;
          PHASE_PRM = IN_LENGTH_LO;
        } else if (wa + wc == 4) {
          PHASE_PRM = IN_LENGTH_HI;
        }
        break;
      }
      case IN_LENGTH_HI:
        if (wc == 1) {
          LENGTH_DATA_PRM = b;
          rejected = !lengthTaken();
        } else {
          LENGTH_DATA_PRM = uint16_t(b << 8);
          PHASE_PRM = IN_LENGTH_LO;
        }
        break;
      case IN_LENGTH_LO:
        LENGTH_DATA_PRM = uint16_t(LENGTH_DATA_PRM + b);
        rejected = !lengthTaken();
        break;
      case IN_DATA:
        if (CURRENT_COUNT >= int(LENGTH_DATA_PRM) + dataOffset - 1) PHASE_PRM = IN_KS_HI;
        break;
      case IN_KS_HI:
        KSUM_IN_PRM = uint16_t(b << 8);
        PHASE_PRM = IN_KS_LO;
        break;
      case IN_KS_LO:
        KSUM_IN_PRM = uint16_t(KSUM_IN_PRM + b);
        CRC_PRM ^= 0xFFFF;
        if (KSUM_IN_PRM == CRC_PRM) {
          WRITE_STR(QStringLiteral("__________________  Успешный прием кадра _____________________"));
          REGISTERRESIVEKADR();
          COUNT_WAITE = 0;
          complete = true;
        } else {
          SET_PHASE(IN_ERROR);
          rejected = true;
        }
        break;
      default:
        // START_PRM and the states without a reply field: the byte is ignored.
        break;
    }
    // The position moves past the byte also when it was rejected: a reply
    // then reported unanswered still shows the start of what came.
    ++CURRENT_COUNT;
    if (rejected) break;
  }
  // What came after the reply is the start of the next one.
  if (complete && CURRENT_COUNT < end)
    fCarry = QByteArray(reinterpret_cast<const char*>(KADR_PRM + CURRENT_COUNT), end - CURRENT_COUNT);
  return complete;
}

bool TLink_mb::judgeSilence() {
  if (PHASE_PRM == IN_ERROR) return true;
  if (PHASE_PRM != IN_ADRESS || fPendingReject == 0) return false;
  // The log shows what was passed over.
  const int n = int(fPassedOver.size());
  std::memcpy(KADR_PRM, fPassedOver.constData(), size_t(n));
  CURRENT_COUNT = uint16_t(std::max(n - 1, 0));
  PHASE_PRM = TPhase_prm_modbus(fPendingReject);
  SET_PHASE(IN_ERROR);
  return true;
}
