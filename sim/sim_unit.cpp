/*
 * Answers request frames from a simulated unit held wholly in memory. handleFrame checks the
 * frame, runs the events that have fallen due, and passes the request to a handler by station; the
 * handler reads or changes a byte array, a journal or a dialogue and builds the reply. Time is
 * real milliseconds plus clockOffsetMs_, so setting the clock changes one number. Display lines
 * and context are computed when they are read. Public methods that touch changing state lock mu_,
 * which is not recursive, so the helpers they call expect it already held and must not lock it
 * again.
 */
#include "sim_unit.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

#include "common/crc16.h"
#include "sim_framer.h"
#include "sim_records.h"

namespace {

// Gives the members built from the profile something to work with even when the version text is
// unusable. The fallback hides that failure, so the constructor calls make() again to set valid_.
SimProfile profileOf(const SimOptions& o) {
  if (auto p = SimProfile::make(o.kind, o.version)) return *p;
  SimProfile fallback;
  fallback.kind = o.kind;
  fallback.versionText = QStringLiteral("7.0");
  return fallback;
}

// A write matches when it lies wholly inside the area. With begin 896 and len 8, four bytes at 900
// fit (904 <= 904) and five do not. A len of 0 matches nothing, which is how an area the profile
// lacks drops out.
struct Region {
  int begin;
  int len;
  bool contains(int a, int n) const { return len > 0 && a >= begin && a + n <= begin + len; }
};

// Mode texts of the unit's front-panel display.
const char16_t* const kModeText[3] = {u"Выведен", u"Готов", u"Введён"};

}  // namespace

SimUnit::SimUnit(const SimOptions& options) : SimUnit(options, [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

// log_ and gen_ are built from profile_, so profile_ must stay declared before them in the class.
// noise_ is a generator apart from gen_, so reading the context does not shift the sequence of
// random events.
SimUnit::SimUnit(const SimOptions& options, std::function<qint64()> nowMs)
    : opt_(options),
      profile_(profileOf(options)),
      nowFn_(std::move(nowMs)),
      log_(profile_),
      gen_(profile_, options.seed),
      noise_(options.seed * 2654435761u + 17u) {
  valid_ = SimProfile::make(options.kind, options.version).has_value();
  // The only reading of the time source here: the unit's clock starts at the
  // local time of startMs and runs with real time from this moment on.
  const qint64 realNow = now();
  const qint64 start = options.startMs != 0 ? options.startMs : realNow;
  // Unit time is epoch milliseconds shifted by the local UTC offset, so the clock conversions need
  // no time zone. At UTC+3 this adds 10,800,000 ms.
  const qint64 unitStart = start + qint64(QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc()) * 1000;
  clockOffsetMs_ = unitStart - realNow;
  startReal_ = realNow;
  // Counted in minutes: 576,000 plus up to 996 hours taken from the seed. Seed 1 gives 576,060.
  narabBase_ = 24u * 60u * 400u + (options.seed % 997u) * 60u;  // a little over a year of running

  ram_ = QByteArray(RAM_SIZE, '\0');
  const QByteArray block = buildParamBlock(profile_);
  // Each replace swaps a range for one of equal length, so ram_ keeps its RAM_SIZE bytes. The
  // range checks of later requests rely on that.
  ram_.replace(RAM_PARAM_BLOCK, block.size(), block);
  const QByteArray ln = buildLocalNet(profile_);
  if (!ln.isEmpty()) ram_.replace(RAM_LOCAL_NET, ln.size(), ln);
  const TLENGTHSTRUCTS lens = buildStructLengths(profile_);
  ram_.replace(RAM_LEN_STRUCTS, SIZE_LEN_STRUCTS, QByteArray(reinterpret_cast<const char*>(&lens), SIZE_LEN_STRUCTS));

  pkdEeprom_ = QByteArray(PKD_EEPROM_SIZE, char(0xFF));
  const TPARAMTCP tcp = buildParamTcp();
  pkdEeprom_.replace(0, SIZE_PARAM_TCP, QByteArray(reinterpret_cast<const char*>(&tcp), SIZE_PARAM_TCP));

  live_.regime = RGM_WORK;
  // A negative option picks the default for the firmware, while 0 is a real choice and leaves the
  // history empty of requested happenings.
  const int history = options.historyEvents >= 0 ? options.historyEvents : (profile_.isV7() ? 160 : 50);
  gen_.makeHistory(log_, live_, unitStart, history);
  // The first event falls between half and one and a half intervals from now: 10 to 30 s for an
  // interval of 20,000 ms.
  nextEventReal_ = realNow + (opt_.eventIntervalMs > 0 ? gen_.randomInt(opt_.eventIntervalMs / 2, opt_.eventIntervalMs * 3 / 2) : 0);
  buildFram(unitStart);
}

qint64 SimUnit::now() const { return nowFn_(); }

// The unit's time is read from the old source before the swap, and the new offset is worked out
// from it. startReal_ and nextEventReal_ are instants of the real clock, so they must move to the
// new source as well.
void SimUnit::setTimeSource(std::function<qint64()> nowMs) {
  std::lock_guard<std::mutex> lk(mu_);
  const qint64 unitNow = unitMs(now());
  nowFn_ = std::move(nowMs);
  const qint64 realNow = now();
  clockOffsetMs_ = unitNow - realNow;  // the unit's clock runs on without a jump
  startReal_ = realNow;
  nextEventReal_ = realNow + opt_.eventIntervalMs;
}

// A negative interval becomes 0, which advanceLocked takes as no spontaneous events. The next
// event is counted afresh from now.
void SimUnit::setEventIntervalMs(int ms) {
  std::lock_guard<std::mutex> lk(mu_);
  opt_.eventIntervalMs = std::max(0, ms);
  nextEventReal_ = now() + opt_.eventIntervalMs;
}

uint16_t SimUnit::serviceCode() const {
  std::lock_guard<std::mutex> lk(mu_);
  return opt_.serviceCode;
}

void SimUnit::setServiceCode(uint16_t code) {
  std::lock_guard<std::mutex> lk(mu_);
  opt_.serviceCode = code;
}

uint8_t SimUnit::regime() const {
  std::lock_guard<std::mutex> lk(mu_);
  return live_.regime;
}

// Goes through the locked helper because handling a service code write changes the mode while mu_
// is already held.
void SimUnit::setRegime(uint8_t regime) {
  std::lock_guard<std::mutex> lk(mu_);
  setRegimeLocked(regime, now());
}

TCLOCK SimUnit::clock() const {
  std::lock_guard<std::mutex> lk(mu_);
  return clockFromMs(unitMs(now()));
}

// Runs due events before the refresh, so the bytes show what a client's read at this moment would
// get. A range past the end comes back shorter.
QByteArray SimUnit::hostRam(int addr, int n) {
  std::lock_guard<std::mutex> lk(mu_);
  const qint64 realNow = now();
  advanceLocked(realNow);
  refreshContextLocked(realNow);
  return ram_.mid(addr, n);
}

// Writes all the bytes or none; without the check a range past the end would make ram_ grow. No
// event is journalled and no dialogue is run. Bytes set in the display lines or context last until
// the next refresh.
void SimUnit::setHostRam(int addr, const QByteArray& data) {
  std::lock_guard<std::mutex> lk(mu_);
  if (addr < 0 || addr + data.size() > ram_.size()) return;
  ram_.replace(addr, data.size(), data);
}

QByteArray SimUnit::eeprom(int addr, int n) const {
  std::lock_guard<std::mutex> lk(mu_);
  return log_.ring().memory().mid(addr, n);
}

// Decoded from the board's EEPROM on each call, so it shows what a client has written there.
TPARAMTCP SimUnit::paramTcp() const {
  std::lock_guard<std::mutex> lk(mu_);
  TPARAMTCP t;
  std::memcpy(&t, pkdEeprom_.constData(), SIZE_PARAM_TCP);
  return t;
}

SimOldRing SimUnit::oldRing() const {
  std::lock_guard<std::mutex> lk(mu_);
  return log_.ring();
}

QVector<TEVENT_V7> SimUnit::journal(int page) const {
  std::lock_guard<std::mutex> lk(mu_);
  QVector<TEVENT_V7> out;
  if (page < 0 || page >= MAX_PAGE_EV) return out;
  for (const auto& ev : log_.journal(page).records()) out.append(ev);
  return out;
}

// Does not run overdue spontaneous events first. Call advance() before it if the order in the
// journal matters.
void SimUnit::addEvent(uint8_t tip, uint8_t code, uint8_t data) {
  std::lock_guard<std::mutex> lk(mu_);
  log_.add(tip, code, data, clockFromMs(unitMs(now())));
}

void SimUnit::advance() {
  std::lock_guard<std::mutex> lk(mu_);
  advanceLocked(now());
}

// ---- time-driven behaviour ----

void SimUnit::advanceLocked(qint64 realNow) {
  const int interval = opt_.eventIntervalMs;
  if (interval > 0) {
    // Catches up one event at a time, each stamped with its own due time and not with now. The
    // guard bounds the work under the lock: after an hour's pause at 20,000 ms about 180 events
    // are due, but 50 are made and the rest are dropped.
    for (int guard = 0; nextEventReal_ <= realNow && guard < 50; ++guard) {
      gen_.step(log_, live_, unitMs(nextEventReal_), nextEventReal_);
      // The added 1 moves the due time on even when interval / 2 is 0, as with an interval of 1.
      nextEventReal_ += gen_.randomInt(interval / 2, interval * 3 / 2) + 1;
    }
    if (nextEventReal_ <= realNow) nextEventReal_ = realNow + interval;  // after a long pause
  }
  if (live_.lamps && realNow >= live_.lampsUntil) live_.lamps = 0;
}

// Expects mu_ to be held. An unknown mode or the present one is ignored, so repeating a mode
// journals nothing. The dialogues belong to RGM_MENU, so leaving it ends them.
void SimUnit::setRegimeLocked(uint8_t regime, qint64 realNow) {
  if (regime > RGM_WORK || regime == live_.regime) return;
  live_.regime = regime;
  gen_.modeChanged(log_, regime, unitMs(realNow));
  if (regime != RGM_MENU) test_.active = calibr_.active = false;
}

void SimUnit::refreshContextLocked(qint64 realNow) {
  const TCLOCK clk = clockFromMs(unitMs(realNow));
  const bool tx = profile_.isTx();
  // Settings are read from RAM and not from the profile, so a parameter write by the client shows
  // in the next context. The flag sits one byte further on in the transmitter's block.
  const auto* block = reinterpret_cast<const uint8_t*>(ram_.constData()) + RAM_PARAM_BLOCK;
  const bool lf = (tx ? block[4] : block[3]) == 1;
  const bool symmetric = tx && block[13] == 1;
  // A negative faultCode means no fault; code 0 counts as one.
  const bool fault = live_.faultCode >= 0 && !live_.faultIsWarning;
  const bool warning = live_.faultCode >= 0 && live_.faultIsWarning;
  auto jitter = [this](int amp) {
    return opt_.steadyReadings ? 0 : std::uniform_int_distribution<int>(-amp, amp)(noise_);
  };

  // Display lines.
  const QString line1 = QStringLiteral("ЗАРНИК %1 %2").arg(tx ? QStringLiteral("ПРД") : QStringLiteral("ПРМ")).arg(profile_.versionText);
  // The mode is padded to 7 characters; with the space and the 8 of the time that fills the
  // 16-byte field exactly. Modes above 2 share the last text.
  const QString line2 = QStringLiteral("%1 %2:%3:%4")
                            .arg(QString::fromUtf16(kModeText[std::min<int>(live_.regime, 2)]), -7)
                            .arg(int(clk.HOUR), 2, 10, QLatin1Char('0'))
                            .arg(int(clk.MIN), 2, 10, QLatin1Char('0'))
                            .arg(int(clk.SEC), 2, 10, QLatin1Char('0'));
  QString alt1, alt2;
  // One message at a time: a fault or warning hides a running test, and a test hides the last
  // command. With none of them both fields are written from empty texts.
  if (live_.faultCode >= 0) {
    alt1 = warning ? QStringLiteral("ПРЕДУПРЕЖДЕНИЕ") : QStringLiteral("НЕИСПРАВНОСТЬ");
    alt2 = QStringLiteral("код %1").arg(live_.faultCode);
  } else if (test_.active) {
    alt1 = QStringLiteral("ТЕСТ шаг %1").arg(test_.step);
  } else if (live_.lamps) {
    alt1 = QStringLiteral("КОМАНДА ПА %1").arg(live_.lastCommand, 2, 10, QLatin1Char('0'));
  }
  ram_.replace(CONTEXT_REPLY_LINE1, 16, cp1251Field(line1, 16));
  ram_.replace(CONTEXT_REPLY_LINE2, 16, cp1251Field(line2, 16));
  ram_.replace(CONTEXT_REPLY_ALT1, 16, cp1251Field(alt1, 16));
  ram_.replace(CONTEXT_REPLY_ALT2, 16, cp1251Field(alt2, 16));

  // Context record.
  TCONTEXT c;
  c.CLOCK = clk;
  uint32_t lamps = live_.lamps;
  // Lights one more lamp for the current step: step 1 sets bit 0, step 8 sets bit 7. live_.lamps
  // itself stays unchanged, so the lamp goes out with the test.
  if (test_.active && (test_.kind == 1 || test_.kind == 17)) lamps |= 1u << ((test_.step - 1) % 32);
  // Lowest byte first: lamp bit 8 lands in bit 0 of LAMP[1].
  for (int k = 0; k < 4; ++k) c.LAMP[k] = uint8_t(lamps >> (8 * k));
  if (tx) {
    c.IZM_U.set(uint16_t(lf ? 1550 + jitter(10) : 4000 + jitter(30)));
    c.IZM_I.set(uint16_t(lf ? 12 + jitter(1) : 50 + jitter(2)));
  } else {
    c.IZM_U.set(uint16_t(lf ? 1280 + jitter(8) : 123 + jitter(3)));
    c.IZM_I.set(0);
  }
  const bool guardLost = !tx && (live_.faultCode == 15 || live_.faultCode == 16);
  // A transmitter with no lamps and no fault gives 0x81. A warning adds 0x40 (0xC1), while a fault
  // clears 0x80 instead (0x01).
  c.SIGN = uint8_t((guardLost ? 0 : 0x01) | (lamps ? 0x20 : 0) | (warning ? 0x40 : 0) | (fault ? 0 : 0x80));
  if (!profile_.isV7()) {
    c.EV_EE_HEADRAM = log_.ring().head();
    c.EV_EE_TAILRAM = log_.ring().tail();
    c.EV_EE_LENGTHRAM = log_.ring().length();
  }
  const QByteArray ver = profile_.contextVersion();
  // contextVersion() must return at least sizeof c.VERSION bytes, or the copy reads past its end.
  std::memcpy(c.VERSION, ver.constData(), sizeof c.VERSION);
  c.IZM_LF.set(uint16_t(symmetric ? 48 + jitter(2) : 0));
  c.REGIME = live_.regime;
  // Whole minutes since startReal_: 150 seconds add 2. Setting the unit's clock does not move this
  // counter, since both times are real ones.
  c.NARAB.set(narabBase_ + uint32_t((realNow - startReal_) / 60000));
  ram_.replace(CONTEXT_REPLY_CONTEXT, SIZE_CONTEXT, QByteArray(reinterpret_cast<const char*>(&c), SIZE_CONTEXT));
}

// ---- frames ----

QByteArray SimUnit::makeReply(uint8_t station, uint8_t func, const QByteArray& data) {
  // Six bytes surround the data: station, function, a two-byte length and the CRC, both high byte
  // first. The CRC covers everything before it, so it is worked out last. A 108-byte reply has
  // length 00 6C and 114 bytes in all.
  QByteArray f;
  f.reserve(data.size() + 6);
  f.append(char(station));
  f.append(char(func));
  f.append(char(data.size() >> 8));
  f.append(char(data.size() & 0xFF));
  f.append(data);
  const uint16_t crc = crc16Frame(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()));
  f.append(char(crc >> 8));
  f.append(char(crc & 0xFF));
  return f;
}

// The rule is called with mu_ held, so it must not call methods of this unit that lock, or the
// thread deadlocks.
void SimUnit::setRefusal(std::function<bool(uint8_t station, uint8_t func, int addr)> rule) {
  std::lock_guard<std::mutex> lk(mu_);
  refusal_ = std::move(rule);
}

// Function 73 (0x49) comes back as 0xC9 with one data byte, the code.
QByteArray SimUnit::makeException(uint8_t station, uint8_t func, uint8_t code) {
  return makeReply(station, uint8_t(func | 0x80), QByteArray(1, char(code)));
}

QByteArray SimUnit::handleFrame(const QByteArray& request) {
  const int n = int(request.size());
  // The shortest frame: station, function, address (2), count (2) and CRC (2).
  if (n < 8) return {};
  const auto* p = reinterpret_cast<const uint8_t*>(request.constData());
  const uint16_t crc = crc16Frame(p, size_t(n - 2));
  if (p[n - 2] != uint8_t(crc >> 8) || p[n - 1] != uint8_t(crc & 0xFF)) return {};
  const uint8_t station = p[0], func = p[1];
  const int addr = (p[2] << 8) | p[3];
  const int count = (p[4] << 8) | p[5];
  const int dataLen = SimFramer::carriesData(func) ? count : 0;
  // The length must match exactly. A read is 8 bytes whatever its count; a write of 8 data bytes
  // is 16.
  if (n != 8 + dataLen) return {};
  const QByteArray data = request.mid(6, dataLen);

  std::lock_guard<std::mutex> lk(mu_);
  const qint64 realNow = now();
  // Due events come first, so the reply already includes them.
  advanceLocked(realNow);
  QByteArray reply;
  // Asked before the station is looked at, so a rule can make a station answer that would
  // otherwise stay silent. It also comes before the repeated-block check.
  if (refusal_ && refusal_(station, func, addr)) {
    reply = makeException(station, func, SIM_EXC_FUNCTION);
  } else if (station == STATION_HOST) {
    // A journal block read repeated at once (the master's resend after a lost
    // reply) gets the same block again instead of the next one, unless the
    // unit is one that serves every read afresh.
    if (func == FN_READ_DATA_HOST_EVENT_BUF && request == lastRequest_ && opt_.repeatedBlock == SimRepeatedBlock::Same)
      return lastReply_;
    reply = hostRequest(func, addr, count, data, realNow);
  } else if (station == STATION_PKD && profile_.isV7()) {
    reply = pkdRequest(func, addr, count, data);
  } else {
    return {};  // no such station on this line
  }
  // Kept for every kind of answered request, so any other one in between ends the repetition and
  // the next block read is fresh. Frames dropped without an answer leave the pair as it was.
  lastRequest_ = request;
  lastReply_ = reply;
  return reply;
}

QByteArray SimUnit::hostRequest(uint8_t func, int addr, int count, const QByteArray& data, qint64 realNow) {
  const uint8_t st = STATION_HOST;
  auto refuse = [&](uint8_t code) { return makeException(st, func, code); };
  switch (func) {
    case FN_READ_DATA_HOST_RAM:
      if (count > SimFramer::MAX_DATA) return refuse(SIM_EXC_VALUE);
      // A read may end exactly at the last byte: 1000 + 24 passes, 1000 + 25 is refused.
      if (addr + count > RAM_SIZE) return refuse(SIM_EXC_ADDRESS);
      // The refresh costs work and noise draws, so reads that start beyond the context skip it.
      if (addr < CONTEXT_REPLY_SIZE) refreshContextLocked(realNow);
      return makeReply(st, func, ram_.mid(addr, count));
    case FN_WRITE_DATA_HOST_RAM:
      return writeHostRam(addr, data, realNow);
    case FN_READ_DATA_HOST_EEPROM:
      if (count > SimFramer::MAX_DATA) return refuse(SIM_EXC_VALUE);
      if (addr + count > EVENT_SIZE) return refuse(SIM_EXC_ADDRESS);
      return makeReply(st, func, log_.ring().memory().mid(addr, count));
    case FN_WRITE_DATA_HOST_EEPROM:
      return refuse(SIM_EXC_ADDRESS);  // the journal area is the unit's own
    case FN_READ_DATA_HOST_EVENT_BUF: {
      if (!profile_.isV7()) return refuse(SIM_EXC_FUNCTION);
      // The journal number is the high byte of the address, so 0x0200 names journal 2; the low
      // byte is ignored.
      const int page = addr >> 8;
      if (page >= MAX_PAGE_EV) return refuse(SIM_EXC_ADDRESS);
      if (count > SimFramer::MAX_DATA) return refuse(SIM_EXC_VALUE);
      return makeReply(st, func, log_.journal(page).readBlock(count));
    }
    case FN_WRITE_TAIL_EVENT_BUF: {
      if (!profile_.isV7()) return refuse(SIM_EXC_FUNCTION);
      const int page = addr >> 8;
      if (page >= MAX_PAGE_EV) return refuse(SIM_EXC_ADDRESS);
      // The first data byte is the selection, 0 or 1; further bytes are ignored.
      if (data.isEmpty() || uint8_t(data[0]) > 1) return refuse(SIM_EXC_VALUE);
      // The address names the journal the selection is for; a unit that keeps
      // one selection for all three applies it to every journal.
      if (opt_.journalSelection == SimJournalSelection::Shared) {
        for (int j = 0; j < MAX_PAGE_EV; ++j) log_.journal(j).selectTail(uint8_t(data[0]));
      } else {
        log_.journal(page).selectTail(uint8_t(data[0]));
      }
      return makeReply(st, func, {});
    }
    case FN_READ_DATA_SERIAL_FRAM:
      if (!profile_.isV7()) return refuse(SIM_EXC_FUNCTION);
      if (addr >= FRAM_PAGES) return refuse(SIM_EXC_ADDRESS);
      if (count > SimFramer::MAX_DATA) return refuse(SIM_EXC_VALUE);
      // Here the address counts pages, not bytes. mid() stops at the end of the memory, so a read
      // from the last page can return fewer bytes than asked for.
      return makeReply(st, func, fram_.mid(addr * SIZE_PIX_PAGE, count));
    default:
      return refuse(SIM_EXC_FUNCTION);
  }
}

QByteArray SimUnit::pkdRequest(uint8_t func, int addr, int count, const QByteArray& data) {
  const uint8_t st = STATION_PKD;
  switch (func) {
    case FN_READ_DATA_HOST_EEPROM:
      if (count > SimFramer::MAX_DATA) return makeException(st, func, SIM_EXC_VALUE);
      if (addr + count > PKD_EEPROM_SIZE) return makeException(st, func, SIM_EXC_ADDRESS);
      return makeReply(st, func, pkdEeprom_.mid(addr, count));
    case FN_WRITE_DATA_HOST_EEPROM:
      // An empty write is refused, as it is for host RAM.
      if (data.isEmpty()) return makeException(st, func, SIM_EXC_VALUE);
      if (addr + data.size() > PKD_EEPROM_SIZE) return makeException(st, func, SIM_EXC_ADDRESS);
      pkdEeprom_.replace(addr, data.size(), data);
      return makeReply(st, func, {});
    default:
      return makeException(st, func, SIM_EXC_FUNCTION);
  }
}

QByteArray SimUnit::writeHostRam(int addr, const QByteArray& data, qint64 realNow) {
  const uint8_t st = STATION_HOST, fn = FN_WRITE_DATA_HOST_RAM;
  const int n = int(data.size());
  // Recorded before the checks below, so refused writes appear in ramWrites() too.
  if (ramWrites_.size() >= 256) ramWrites_.removeFirst();
  ramWrites_.append({addr, data});
  // Must come before the areas are tried, since contains() would accept a write of no bytes.
  if (n == 0) return makeException(st, fn, SIM_EXC_VALUE);
  const Region block{RAM_PARAM_BLOCK, profile_.paramBlockCount()};
  const Region lnet{RAM_LOCAL_NET, profile_.localNetCount()};
  const Region calibr{RAM_CALIBR_CMD, 3}, test{RAM_TEST_CMD, 2}, clk{RAM_CLOCK, 8}, vivod{RAM_VIVOD, 2};
  // Taken before the clock can change, so a clock write journals its first event with the old
  // time.
  const TCLOCK stamp = clockFromMs(unitMs(realNow));

  if (clk.contains(addr, n)) {
    // The clock is set whole or not at all; part of a record cannot be checked as a time.
    if (addr != RAM_CLOCK || n != 8) return makeException(st, fn, SIM_EXC_VALUE);
    TCLOCK c;
    std::memcpy(&c, data.constData(), 8);
    const auto ms = msFromClock(c);
    if (!ms) return makeException(st, fn, SIM_EXC_VALUE);
    log_.add(MSK_EV_SYS | PRZN_DATA_EV, EV_SYS_CLOCK, 1, stamp);
    // Makes unitMs(realNow) equal to the time written. Due times of events and lamps are in real
    // time and stay as they were. The second event must carry the new time, hence c and not stamp.
    clockOffsetMs_ = *ms - realNow;
    log_.add(MSK_EV_SYS | PRZN_DATA_EV, EV_SYS_CLOCK, 2, c);
    ram_.replace(addr, n, data);
    return makeReply(st, fn, {});
  }
  if (vivod.contains(addr, n)) {
    if (addr != RAM_VIVOD || n != 2) return makeException(st, fn, SIM_EXC_VALUE);
    // Low byte first: a code of 1234 (0x04D2) arrives as D2 04.
    const uint16_t code = zl::getLE16(reinterpret_cast<const uint8_t*>(data.constData()));
    if (code != opt_.serviceCode) {
      log_.add(MSK_EV_SYS, EV_SYS_DENIED, 0, stamp);
      return makeException(st, fn, SIM_EXC_VALUE);
    }
    ram_.replace(addr, n, data);
    // In the menu already, a correct code is acknowledged without another journal entry.
    if (live_.regime != RGM_MENU) {
      log_.add(MSK_EV_SYS, EV_SYS_GRANTED, 0, stamp);
      setRegimeLocked(RGM_MENU, realNow);
    }
    return makeReply(st, fn, {});
  }
  if (block.contains(addr, n)) {
    ram_.replace(addr, n, data);
    // The communication settings start at PARAM_BLOCK_COMM_OFFSET and are journalled as part 2,
    // the bytes before them as part 1. A write across the border logs both events.
    if (addr < RAM_PARAM_BLOCK + PARAM_BLOCK_COMM_OFFSET) log_.add(MSK_EV_SYS | PRZN_DATA_EV, EV_SYS_SAVE, 1, stamp);
    if (addr + n > RAM_PARAM_BLOCK + PARAM_BLOCK_COMM_OFFSET)
      log_.add(MSK_EV_SYS | PRZN_DATA_EV, EV_SYS_SAVE, 2, stamp);
    return makeReply(st, fn, {});
  }
  if (lnet.contains(addr, n)) {
    ram_.replace(addr, n, data);
    log_.add(MSK_EV_SYS | PRZN_DATA_EV, EV_SYS_SAVE, 3, stamp);
    return makeReply(st, fn, {});
  }
  if (test.contains(addr, n)) {
    ram_.replace(addr, n, data);
    // A partial write is stored and acknowledged but runs no step; the command needs kind and
    // action in one write.
    if (addr == RAM_TEST_CMD && n == 2) testStep(realNow);
    return makeReply(st, fn, {});
  }
  if (calibr.contains(addr, n)) {
    ram_.replace(addr, n, data);
    if (addr == RAM_CALIBR_CMD && n == 3) calibrStep();
    return makeReply(st, fn, {});
  }
  // Reached by addresses outside the areas above, such as the context and the answer bytes, and by
  // writes that cross the edge of an area.
  return makeException(st, fn, SIM_EXC_ADDRESS);
}

QVector<SimRamWrite> SimUnit::ramWrites() const {
  std::lock_guard<std::mutex> lk(mu_);
  return ramWrites_;
}

// ---- test and calibration dialogues ----

void SimUnit::testStep(qint64) {
  const uint8_t kind = uint8_t(ram_[RAM_TEST_CMD]);
  const uint8_t action = uint8_t(ram_[RAM_TEST_CMD + 1]);
  auto stepsOf = [this](uint8_t k) {
    // Number of steps for each kind; 0 means this type of unit has no such test.
    if (profile_.isTx()) return k == 1 ? 8 : k == 2 ? 4 : k == 3 ? 2 : 0;
    return k == 17 ? 8 : k == 18 ? 3 : 0;
  };
  const int steps = stepsOf(kind);
  uint8_t answer;
  // Action 0 also restarts a test that is running, from step 1.
  if (action == 0) {
    if (live_.regime != RGM_MENU) answer = SIM_ANS_REFUSED;
    else if (steps == 0) answer = SIM_ANS_BAD;
    else {
      test_ = {true, kind, 1, steps};
      answer = SIM_ANS_GOES_ON;
    }
  } else if (!test_.active) {
    answer = SIM_ANS_NOT_STARTED;
  } else if (kind != test_.kind) {
    // Another kind chosen during the test: the unit starts that test.
    if (steps == 0) {
      answer = SIM_ANS_BAD;
    } else {
      test_ = {true, kind, 1, steps};
      answer = SIM_ANS_GOES_ON;
    }
  } else if (action == 1) {  // LEFT: previous action
    // At step 1 the key has no effect, yet the test goes on.
    test_.step = std::max(1, test_.step - 1);
    answer = SIM_ANS_GOES_ON;
  } else if (action == 4) {  // RIGHT: next action; past the last one the test is complete
    // Counts first, then compares: with 2 steps the first press moves to step 2 and the second
    // makes 3, which ends the test.
    test_.active = ++test_.step <= test_.steps;
    answer = test_.active ? SIM_ANS_GOES_ON : SIM_ANS_DONE;
  } else if (action == 2) {  // UP: leave the test
    test_.active = false;
    answer = SIM_ANS_DONE;
  } else {
    answer = SIM_ANS_BAD;
  }
  // The write is acknowledged whatever the outcome; the client learns the result by reading this
  // byte.
  ram_[RAM_TEST_ANSWER] = char(answer);
}

void SimUnit::calibrStep() {
  const auto* p = reinterpret_cast<const uint8_t*>(ram_.constData()) + RAM_CALIBR_CMD;
  const int value = zl::getLE16(p);
  const uint8_t action = p[2];
  const bool tx = profile_.isTx();
  uint8_t answer;
  if (action == 0) {
    if (live_.regime != RGM_MENU) {
      answer = SIM_ANS_REFUSED;
    } else {
      // Starts at step 0, so the first ENTER completes step 1. A test starts at step 1 instead.
      calibr_ = {true, 0, 0, tx ? 4 : 3};
      answer = SIM_ANS_GOES_ON;
    }
  } else if (!calibr_.active) {
    answer = SIM_ANS_NOT_STARTED;
  } else if (action == 8) {  // ENTER
    const int next = calibr_.step + 1;
    // Transmitter: load, guard level, command level, save; receiver: two levels, save.
    const bool needsValue = tx ? (next == 2 || next == 3) : (next <= 2);
    // A value out of range leaves the step as it is, so the client can send ENTER again with
    // another one. Steps without a level ignore the value.
    if (needsValue && (value < 1 || value > 9999)) {
      answer = SIM_ANS_BAD;
    } else {
      calibr_.step = next;
      // The dialogue ends when the last step is completed: the fourth ENTER on a transmitter, the
      // third on a receiver.
      calibr_.active = next < calibr_.steps;
      answer = calibr_.active ? SIM_ANS_GOES_ON : SIM_ANS_DONE;
    }
  } else if (action == 34) {  // SHIFT+UP: leave without saving
    calibr_.active = false;
    answer = SIM_ANS_DONE;
  } else {
    answer = SIM_ANS_BAD;
  }
  ram_[RAM_CALIBR_ANSWER] = char(answer);
}

// ---- FRAM ----

void SimUnit::buildFram(qint64 unitNow) {
  fram_ = QByteArray(FRAM_PAGES * SIZE_PIX_PAGE, '\0');
  if (!profile_.isV7()) return;
  const int capacity = PAGES_PIX * PIX_PER_PAGE;
  // Keeps the copies below inside the sample area, whatever number the options ask for.
  const int count = std::clamp(opt_.framSamples, 0, capacity);
  char* area = fram_.data() + START_PIX * SIZE_PIX_PAGE;
  for (int i = 0; i < count; ++i) {
    // Oldest first and ten minutes apart, with a shift of under a second. Of 200 samples, the
    // first is 2,000 minutes old and the last 10 minutes less 263 ms.
    const qint64 at = unitNow - qint64(count - i) * 10 * 60 * 1000 + (i * 137) % 1000;
    const TPIX s = buildSample(i, at, profile_.kind);
    std::memcpy(area + i * SIZE_PIX, &s, SIZE_PIX);
  }
  // Needs a free slot after the good samples, so a full area gets no bad one. XOR with a nonzero
  // value is sure to change the stored CRC.
  if (count < capacity && opt_.framBadTail) {
    TPIX s = buildSample(count, unitNow, profile_.kind);
    s.CRC_VALID ^= 0x5A;
    std::memcpy(area + count * SIZE_PIX, &s, SIZE_PIX);
  }
}
