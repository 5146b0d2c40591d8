#pragma once
// The unit's calibration dialogue: the engineer applies the reference signals
// the instructions name, types the measured voltage and confirms each step
// with ENTER; SHIFT+UP leaves without saving. Every step is one "wrCalibr"
// (value in hundredths of a volt, action) followed by one "rdCalibr" (the
// answer byte).
//
// No widgets here: the window is reached through CalibrView, modal messages
// through Prompt, the link through the queue function.
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

struct TStore;
class Prompt;

enum TCALIBR_PHASE : uint8_t {
  CALIBR_BEG = 0,
  CALIBR_ENTER = 1,
  CALIBR_ENTER_KCH = 2,  // not used
  CALIBR_ENTER_PA = 3,   // not used
  CALIBR_SH_UP = 4,
  CALIBR_END = 5,
};

namespace calibr {

// Instruction texts of the transmitter and of the receiver, in order.
QStringList STR_CALIBR_TX();
QStringList STR_CALIBR_RX();

// Texts of the calibration window.
QString textStart();          // "Нажмите Продолжить калибровку(ENTER), ..."
QString textRange();          // "Число должно быть в диапазоне 0,01..99,99!"
QString textSuccess();        // "Калибровка аппарата успешно завершена"
QString textEscaped();        // "Выход без сохранения из режима калибровки"
QString textBadAnswer();      // "Неверный код ответа калибровки!"
QString textTakeOut();        // "Выведите аппарат из работы!"
QString textNoAnswer();       // the unit left a step unanswered

// Value field and range caption the window shows for the unit kind.
struct EntryDefaults {
  QString value;  // edCalibrValue
  QString range;  // Label1
};
EntryDefaults entryDefaults(bool transmitter);
// Design texts of the value field and the range caption.
QString designValue();  // "0,50"
QString designRange();  // "(0,01-99,99) В"

// Key filter of the value field: the character to insert for a typed
// character against the field's current text, nothing when it is dropped.
// Digits, Enter (13) and Backspace (8) pass; "," only after a digit when the
// text holds no comma yet; "-" only into an empty text; "." becomes "," when
// the text holds no comma yet.
std::optional<QChar> ISFLOAT(QChar key, const QString& text);

// The entered text as hundredths of a volt, rounded exactly in decimal to
// the nearest hundredth, an exact half to the even neighbour. The decimal
// separator is "," or "." (or the one of the given locale separator); a
// text that is not a number counts as 0.
struct CalibrValue {
  int value = 0;       // hundredths (meaningful when valid)
  bool valid = false;  // 1 .. 9999 (0,01 .. 99,99 V)
};
CalibrValue READCALIBR(const QString& text, QChar localeSeparator = QLatin1Char(','));

}  // namespace calibr

// What the calibration procedure needs from its window.
class CalibrView {
 public:
  virtual ~CalibrView() = default;
  virtual void showCalibrWindow() = 0;                   // show or bring to the front
  virtual void setStatusText(const QString& text) = 0;   // the status bar's one text
  // aShiftUp, edCalibrValue, Label1 and aEnter together.
  virtual void setStepControlsVisible(bool visible) = 0;
  virtual void setEnterEnabled(bool enabled) = 0;        // aEnter
  virtual void setShiftUpEnabled(bool enabled) = 0;      // aShiftUp
  virtual void setValueEnabled(bool enabled) = 0;        // edCalibrValue
  virtual QString valueText() const = 0;                 // edCalibrValue
  virtual void setValueText(const QString& text) = 0;
  virtual void setRangeText(const QString& text) = 0;    // Label1
  virtual void setInstructions(const QStringList& lines) = 0;  // Memo1 (replaced)
};

class CalibrProcedure {
 public:
  // queue: queues a request of the catalogue ("wrCalibr", "rdCalibr").
  CalibrProcedure(const TStore& store, Prompt& prompt, std::function<void(const QString& id)> queue);

  void setView(CalibrView* view) { view_ = view; }
  // Decimal separator of the user's locale (also accepted in the value).
  void setLocaleSeparator(QChar c) { localeSeparator_ = c; }

  // ---- state
  TCALIBR_PHASE CALIBR_PHASE() const { return phase_; }
  uint16_t VALUECALIBRRAM() const { return value_; }
  uint8_t TIPVOZDCALIBRRAM() const { return action_; }
  uint8_t ANSWERCALIBRRAM() const { return answer_; }
  bool FLAG_ESC() const { return flagEsc_; }
  bool running() const { return phase_ != CALIBR_END; }
  // A step was sent and its answer has not come yet (ENTER waits).
  bool awaitingAnswer() const { return awaiting_; }

  // ---- commands
  void aViewCalibr();
  void aCalibr();
  void aEnter();
  void aShiftUp();
  void aReadCalibr();
  void aWriteCalibr();

  // ---- the link's side
  // The data of "wrCalibr" when it is sent: value, action.
  uint16_t commandValue() const { return value_; }
  uint8_t commandAction() const { return action_; }
  // The answer byte of "rdCalibr".
  void ANSWERCALIBR(uint8_t answer);
  // "wrCalibr" or "rdCalibr" got no answer: the phase stays and ENTER may
  // be pressed again.
  void onNoAnswer();
  // The press never reached the unit: the connection it was asked on ended
  // (or there was none).
  void onNotSent(const QString& reason);

  void OPERATECALIBR();

 private:
  void queue(const char* id);
  void endControls();

  const TStore& store_;
  Prompt& prompt_;
  std::function<void(const QString&)> queue_;
  CalibrView* view_ = nullptr;
  QChar localeSeparator_ = QLatin1Char(',');
  TCALIBR_PHASE phase_ = CALIBR_END;
  uint16_t value_ = 0;
  uint8_t action_ = 0;
  uint8_t answer_ = 0;
  bool flagEsc_ = false;
  bool awaiting_ = false;
};
