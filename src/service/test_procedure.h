#pragma once
// The unit's test dialogue: the engineer starts the chosen test and steps
// through it with the front-panel keys LEFT, RIGHT and UP; every step is one
// "wrTest" (test kind, action) followed by one "rdTest" (the answer byte).
//
// No widgets here: the window is reached through TestView, the link through
// the queue function (it queues a request of the catalogue by identifier).
#include <QString>
#include <cstdint>
#include <functional>

struct TStore;

// Front-panel key codes of the unit.
inline constexpr uint8_t KEY_LEFT = 1;
inline constexpr uint8_t KEY_UP = 2;
inline constexpr uint8_t KEY_RIGHT = 4;
inline constexpr uint8_t KEY_ENTER = 8;
inline constexpr uint8_t KEY_SH_UP = 34;

// Answer bytes of both dialogues.
inline constexpr uint8_t ANSWER_DONE = 0;     // the dialogue has ended
inline constexpr uint8_t ANSWER_GOES_ON = 8;  // the unit waits for the next key

enum TTEST_PHASE : uint8_t { TEST_BEG = 0, TEST_LEFT = 1, TEST_UP = 2, TEST_RIGHT = 3, TEST_END = 4 };

namespace testproc {

// One test kind: the radio item, the byte sent to the unit, the text of
// status panel 0.
struct TestKind {
  const char* item;
  uint8_t code;
  const char* status;
};
// Kinds of the transmitter (rgTipTestTx) and of the receiver (rgTipTestRx).
const TestKind* txKinds(int* count);
const TestKind* rxKinds(int* count);
// TESTERDATARAM of a radio index; 0 for an index outside the table.
uint8_t kindCode(bool transmitter, int index);
// Status panel 0 text of a radio index; empty outside the table.
QString kindStatus(bool transmitter, int index);

// The three key actions: key code, phase, status text.
struct KeyAction {
  const char* action;  // "aLeft", "aUp", "aRight"
  uint8_t key;
  TTEST_PHASE phase;
  const char* status;  // «нажатие кнопки "LEFT"» ...
};
const KeyAction* keyAction(const QString& action);

// Texts of the test window.
QString textSuccess();      // "Тест аппарата успешно завершён"
QString textBadAnswer();    // "Неверный код ответа теста!"
QString textTakeOut();      // "Выведите аппарат из работы!"
QString textNoAnswer();     // the unit left a step unanswered

}  // namespace testproc

// What the test procedure needs from its window.
class TestView {
 public:
  virtual ~TestView() = default;
  virtual void showTestWindow() = 0;                     // show or bring to the front
  virtual void setKindText(const QString& text) = 0;     // status panel 0
  virtual void setResultText(const QString& text) = 0;   // status panel 1
  virtual void setKeysVisible(bool visible) = 0;         // aLeft, aUp, aRight
  virtual void setKindGroupsEnabled(bool tx, bool rx) = 0;  // rgTipTestTx, rgTipTestRx
  virtual int txKindIndex() const = 0;                   // rgTipTestTx item index
  virtual int rxKindIndex() const = 0;                   // rgTipTestRx item index
};

class TestProcedure {
 public:
  // queue: queues a request of the catalogue ("wrTest", "rdTest").
  // calibrationRunning: true while a calibration dialogue runs.
  TestProcedure(const TStore& store, std::function<void(const QString& id)> queue,
                std::function<bool()> calibrationRunning = {});

  void setView(TestView* view) { view_ = view; }

  // ---- state
  TTEST_PHASE TEST_PHASE() const { return phase_; }
  uint8_t TESTERDATARAM() const { return kind_; }
  uint8_t TIPVOZDTESTERRAM() const { return action_; }
  uint8_t ANSWERTESTERRAM() const { return answer_; }
  bool running() const { return phase_ != TEST_END; }

  // ---- commands
  void aViewTest();
  void aTest();
  // aLeft / aUp / aRight by action name; other names do nothing.
  void keyAction(const QString& action);
  void aLeft() { keyAction(QStringLiteral("aLeft")); }
  void aUp() { keyAction(QStringLiteral("aUp")); }
  void aRight() { keyAction(QStringLiteral("aRight")); }
  // A click in a kind group: the new item index.
  void rgTipTestTxClick(int index);
  void rgTipTestRxClick(int index);
  void aReadTest();
  void aWriteTest();

  // ---- the link's side
  // The data of "wrTest" when it is sent: kind, action.
  uint8_t commandKind() const { return kind_; }
  uint8_t commandAction() const { return action_; }
  // The answer byte of "rdTest".
  void ANSWERTEST(uint8_t answer);
  // "wrTest" or "rdTest" got no answer: the phase stays, the key may be
  // pressed again.
  void onNoAnswer();
  // The press never reached the unit: the connection it was asked on ended
  // (or there was none).
  void onNotSent(const QString& reason);

  void OPERATETEST();

 private:
  void kindClick(bool transmitter, int index);
  void queue(const char* id);

  const TStore& store_;
  std::function<void(const QString&)> queue_;
  std::function<bool()> calibrationRunning_;
  TestView* view_ = nullptr;
  TTEST_PHASE phase_ = TEST_END;
  uint8_t kind_ = 0;
  uint8_t action_ = 0;
  uint8_t answer_ = 0;
};
