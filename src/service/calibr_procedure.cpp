/*
 * Leads the engineer through a calibration as a small state machine: OPERATECALIBR acts on phase_,
 * which the commands and the unit's answers move on. A step stores value_ and action_, queues
 * "wrCalibr" and sets awaiting_, which blocks ENTER until ANSWERCALIBR, onNoAnswer or onNotSent is
 * called. The calibr functions supply the window texts, filter typed keys and turn the entered
 * text into the hundredths that are sent. The view may be absent, so calls to it are guarded.
 */
#include "service/calibr_procedure.h"

#include "core/prompt.h"
#include "core/store.h"
#include "service/test_procedure.h"

namespace calibr {

QStringList STR_CALIBR_TX() {
  return {
      QStringLiteral("1) Включите на ЛФ внутреннюю нагрузку. Нажмите -> (Enter)"),
      QStringLiteral("2) Выходной сигнал F=Fкч, U=Uкч. Введите значение Uкч в поле ввода. Нажмите -> (Enter)"),
      QStringLiteral("3) Подайте команду F=Fпа, U=Uпа. Введите значение Uпа в поле ввода. Нажмите -> (Enter)"),
      QStringLiteral("4) Для выхода с сохранением нажмите -> (Enter). Для выхода без сохранения нажмите -> "
                     "(Shift+Up)."),
  };
}

QStringList STR_CALIBR_RX() {
  return {
      QStringLiteral("1) Подайте сигнал F=Fкч, U=3*Uчуств. Введите значение U в поле ввода. Нажмите -> (Enter)"),
      QStringLiteral("2) Подайте сигнал F=Fкч, U=12*Uчуств. Введите значение U в поле ввода. Нажмите -> (Enter)"),
      QStringLiteral("3) Для выхода с сохранением нажмите -> (Enter). Для выхода без сохранения нажмите -> "
                     "(Shift+Up)."),
  };
}

QString textStart() {
  return QStringLiteral("Нажмите Продолжить калибровку(ENTER), либо Окончить калибровку(SHIFT+UP)");
}
QString textRange() { return QStringLiteral("Число должно быть в диапазоне 0,01..99,99!"); }
QString textSuccess() { return QStringLiteral("Калибровка аппарата успешно завершена"); }
QString textEscaped() { return QStringLiteral("Выход без сохранения из режима калибровки"); }
QString textBadAnswer() { return QStringLiteral("Неверный код ответа калибровки!"); }
QString textTakeOut() { return QStringLiteral("Выведите аппарат из работы!"); }
QString textNoAnswer() { return QStringLiteral("Аппарат не ответил. Повторите нажатие кнопки"); }

EntryDefaults entryDefaults(bool transmitter) {
  if (transmitter) return {QStringLiteral("20,0"), QStringLiteral("(0,01-99,99)")};
  return {QStringLiteral("0,50"), QStringLiteral("(0,01-9,99)")};
}

QString designValue() { return QStringLiteral("0,50"); }
QString designRange() { return QStringLiteral("(0,01-99,99) В"); }

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

std::optional<QChar> ISFLOAT(QChar key, const QString& text) {
  const QChar comma = QLatin1Char(',');
  if (isAsciiDigit(key) || key == QChar(13) || key == QChar(8)) return key;
  if (key == comma) {
    if (!text.isEmpty() && !text.contains(comma) && isAsciiDigit(text.back())) return comma;
    return std::nullopt;
  }
  if (key == QLatin1Char('-')) {
    if (text.isEmpty()) return key;
    return std::nullopt;
  }
  // The point is not held to the digit rule of the comma: typed into an empty text it gives ",",
  // and READCALIBR reads ",5" as 50.
  if (key == QLatin1Char('.')) {
    if (!text.contains(comma)) return comma;
    return std::nullopt;
  }
  return std::nullopt;
}

// Works on digit strings instead of floating point, so that decimal halves are exact. "12,345"
// gives 1234 with an exact half left over and stays at the even 1234; "12,355" gives 1235 and goes
// up to 1236.
CalibrValue READCALIBR(const QString& text, QChar localeSeparator) {
  const QString s = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
    negative = s[i] == QLatin1Char('-');
    ++i;
  }
  QString whole, frac;
  bool separator = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (isAsciiDigit(c)) {
      (separator ? frac : whole).append(c);
    } else if (!separator && (c == QLatin1Char(',') || c == QLatin1Char('.') || c == localeSeparator)) {
      separator = true;
    } else {
      return {};  // not a number: counts as 0
    }
  }
  // A lone sign or separator has no digits and counts as no number.
  if (whole.isEmpty() && frac.isEmpty()) return {};

  // Leading zeros say nothing; more than three digits before the separator
  // is far out of range whatever follows.
  while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole.remove(0, 1);
  // Also keeps toInt away from digit strings too long for an int; with three digits the product is
  // at most 99900.
  if (whole.size() > 3) return {1000000, false};
  int hundredths = whole.isEmpty() ? 0 : whole.toInt() * 100;
  // Missing decimals read as 0, so "7,5" becomes 700 + 50.
  const auto digit = [&](int k) { return k < frac.size() ? frac[k].unicode() - '0' : 0; };
  hundredths += digit(0) * 10 + digit(1);
  // Rounding on the digits past the hundredths: above a half up, below down,
  // an exact half to the even neighbour.
  if (frac.size() > 2) {
    const int first = digit(2);
    bool beyond = false;
    for (int k = 3; k < frac.size(); ++k) beyond = beyond || frac[k] != QLatin1Char('0');
    if (first > 5 || (first == 5 && beyond) || (first == 5 && !beyond && hundredths % 2 == 1)) ++hundredths;
  }
  if (negative) hundredths = -hundredths;
  // The range is judged after rounding: "99,995" becomes 10000 and is refused, while "0,0051"
  // becomes 1 and is accepted. Negative values fail here as well.
  return {hundredths, hundredths >= 1 && hundredths <= 9999};
}

}  // namespace calibr

CalibrProcedure::CalibrProcedure(const TStore& store, Prompt& prompt, std::function<void(const QString& id)> queue)
    : store_(store), prompt_(prompt), queue_(std::move(queue)) {}

void CalibrProcedure::queue(const char* id) {
  if (queue_) queue_(QLatin1String(id));
}

void CalibrProcedure::aViewCalibr() {
  if (!view_) return;
  view_->showCalibrWindow();
  if (!store_.LINKED) return;
  if (store_.REGIME() != 0) view_->setStatusText(calibr::textTakeOut());
  view_->setInstructions({});
  if (!store_.BTX && !store_.BRX) return;
  // A unit with both BTX and BRX set gets the transmitter's defaults and instructions.
  const calibr::EntryDefaults d = calibr::entryDefaults(store_.BTX);
  // A value typed during a running calibration is kept.
  if (!running()) view_->setValueText(d.value);
  view_->setRangeText(d.range);
  view_->setInstructions(store_.BTX ? calibr::STR_CALIBR_TX() : calibr::STR_CALIBR_RX());
}

void CalibrProcedure::aCalibr() {
  if (running()) return;
  phase_ = CALIBR_BEG;
  OPERATECALIBR();
}

void CalibrProcedure::aEnter() {
  // ENTER is shown only during a calibration and waits for the unit's
  // answer to the step before, so one step is never sent twice.
  if (!running() || awaiting_) return;
  OPERATECALIBR();
}

// Unlike ENTER this does not look at awaiting_, so the engineer can leave while an answer is
// outstanding.
void CalibrProcedure::aShiftUp() {
  if (!running()) return;
  phase_ = CALIBR_SH_UP;
  OPERATECALIBR();
}

void CalibrProcedure::aReadCalibr() { queue("rdCalibr"); }
void CalibrProcedure::aWriteCalibr() { queue("wrCalibr"); }

void CalibrProcedure::endControls() {
  if (view_) view_->setStepControlsVisible(false);
}

void CalibrProcedure::OPERATECALIBR() {
  switch (phase_) {
    case CALIBR_BEG:
      if (view_) {
        view_->setStepControlsVisible(true);
        view_->setStatusText(calibr::textStart());
      }
      // queue() passes an id alone and the link fetches the data through commandValue() and
      // commandAction(), so both are set before the request is queued. The opening request carries
      // 0 and 0.
      value_ = 0;
      action_ = 0;
      queue("wrCalibr");
      // The phase moves on before the unit has answered; awaiting_ is what holds back the first
      // ENTER.
      phase_ = CALIBR_ENTER;
      awaiting_ = true;
      if (view_) view_->setEnterEnabled(false);
      break;
    // The phase stays here for the voltage steps and for the final confirmation alike; the unit's
    // answer decides when the dialogue is over. An entry of "20,0" is sent as 2000.
    case CALIBR_ENTER: {
      if (view_) {
        view_->setValueEnabled(true);
        view_->setShiftUpEnabled(true);
      }
      // Without a view the text is empty, which is invalid, so nothing is sent.
      const calibr::CalibrValue v = calibr::READCALIBR(view_ ? view_->valueText() : QString(), localeSeparator_);
      if (!v.valid) {
        prompt_.message(calibr::textRange());
        break;  // nothing is sent; the phase stays
      }
      value_ = uint16_t(v.value);
      action_ = KEY_ENTER;
      queue("wrCalibr");
      flagEsc_ = false;
      awaiting_ = true;
      if (view_) view_->setEnterEnabled(false);
      break;
    }
    case CALIBR_SH_UP:
      value_ = 0;
      action_ = KEY_SH_UP;
      queue("wrCalibr");
      // Ends running() at once, so further ENTER and SHIFT+UP presses are ignored. flagEsc_ keeps
      // the reason until ANSWER_DONE brings up the closing text.
      phase_ = CALIBR_END;
      flagEsc_ = true;
      break;
    case CALIBR_END:
      endControls();
      awaiting_ = false;
      if (view_) view_->setStatusText(flagEsc_ ? calibr::textEscaped() : calibr::textSuccess());
      break;
    case CALIBR_ENTER_KCH:
    case CALIBR_ENTER_PA:
      break;
  }
}

void CalibrProcedure::ANSWERCALIBR(uint8_t answer) {
  answer_ = answer;
  if (answer == ANSWER_GOES_ON) {
    awaiting_ = false;
    if (view_) view_->setEnterEnabled(true);
    return;
  }
  // Set before the call below so that OPERATECALIBR takes its closing branch. An answer that is
  // neither of the two known codes ends the calibration too, with its own text.
  phase_ = CALIBR_END;
  if (answer == ANSWER_DONE) {
    OPERATECALIBR();
    return;
  }
  awaiting_ = false;
  endControls();
  if (view_) view_->setStatusText(calibr::textBadAnswer());
}

void CalibrProcedure::onNotSent(const QString& reason) {
  // Comes first because it writes its own status text, which the more exact reason then replaces.
  onNoAnswer();
  if (view_) view_->setStatusText(QStringLiteral("Нажатие не передано аппарату: ") + reason);
}

void CalibrProcedure::onNoAnswer() {
  if (view_) view_->setStatusText(calibr::textNoAnswer());
  // After SHIFT+UP the phase is already CALIBR_END: the text is still shown, but ENTER is not
  // enabled again.
  if (!running()) return;
  awaiting_ = false;
  if (view_) view_->setEnterEnabled(true);
}
