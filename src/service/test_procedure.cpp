/*
 * Runs the test dialogue with the unit as a small state machine kept in phase_, where TEST_END
 * means idle. aTest enters TEST_BEG, and OPERATETEST then chooses the side and the kind and queues
 * the first "wrTest"; each accepted key press changes the action and queues another. ANSWERTEST
 * closes the dialogue on every byte except ANSWER_GOES_ON. Requests are queued by identifier
 * alone, so kind_ and action_ must be set before queueing, because the link takes them from
 * commandKind and commandAction.
 */
#include "service/test_procedure.h"

#include <iterator>

#include "core/store.h"

namespace testproc {

namespace {

// The position of a row is the radio index that kindCode and kindStatus take, so the order has to
// match the window's radio items.
const TestKind kTx[] = {
    {"тест выходных реле", 1, "тест выходных реле"},
    {"тест выходных сигналов", 2, "тест выходных сигналов"},
    {"манипуляция сигналом КЧ", 3, "искуственная манипуляция"},
};
const TestKind kRx[] = {
    {"тест выходных реле", 17, "тест выходных реле"},
    {"тест входного сигнала", 18, "тест входного сигнала"},
};

const KeyAction kKeys[] = {
    {"aLeft", KEY_LEFT, TEST_LEFT, "нажатие кнопки \"LEFT\""},
    {"aUp", KEY_UP, TEST_UP, "нажатие кнопки \"UP\""},
    {"aRight", KEY_RIGHT, TEST_RIGHT, "нажатие кнопки \"RIGHT\""},
};

// The index is checked against the table of the chosen side: index 2 finds code 3 for the
// transmitter but gives nullptr for the receiver, which has two rows. A negative index gives
// nullptr as well.
const TestKind* kindAt(bool transmitter, int index) {
  int n = 0;
  const TestKind* k = transmitter ? txKinds(&n) : rxKinds(&n);
  return index >= 0 && index < n ? &k[index] : nullptr;
}

}  // namespace

const TestKind* txKinds(int* count) {
  if (count) *count = int(std::size(kTx));
  return kTx;
}

const TestKind* rxKinds(int* count) {
  if (count) *count = int(std::size(kRx));
  return kRx;
}

// No row uses code 0, so 0 can stand for "no such kind".
uint8_t kindCode(bool transmitter, int index) {
  const TestKind* k = kindAt(transmitter, index);
  return k ? k->code : 0;
}

QString kindStatus(bool transmitter, int index) {
  const TestKind* k = kindAt(transmitter, index);
  return k ? QString::fromUtf8(k->status) : QString();
}

const KeyAction* keyAction(const QString& action) {
  for (const KeyAction& k : kKeys)
    if (action == QLatin1String(k.action)) return &k;
  return nullptr;
}

QString textSuccess() { return QStringLiteral("Тест аппарата успешно завершён"); }
QString textBadAnswer() { return QStringLiteral("Неверный код ответа теста!"); }
QString textTakeOut() { return QStringLiteral("Выведите аппарат из работы!"); }
QString textNoAnswer() { return QStringLiteral("Аппарат не ответил. Повторите нажатие кнопки"); }

}  // namespace testproc

// The store is held by reference and must outlive this object. Either function may be empty; both
// are tested before they are called.
TestProcedure::TestProcedure(const TStore& store, std::function<void(const QString& id)> queue,
                             std::function<bool()> calibrationRunning)
    : store_(store), queue_(std::move(queue)), calibrationRunning_(std::move(calibrationRunning)) {}

void TestProcedure::queue(const char* id) {
  if (queue_) queue_(QLatin1String(id));
}

void TestProcedure::aViewTest() {
  if (!view_) return;
  view_->showTestWindow();
  // Without a link the window is only shown; its result text and kind groups stay as they were.
  if (!store_.LINKED) return;
  if (store_.REGIME() != 0) view_->setResultText(testproc::textTakeOut());
  // Both groups can be open here; starting a test narrows them to the side being tested.
  view_->setKindGroupsEnabled(store_.BTX, store_.BRX);
}

void TestProcedure::aTest() {
  if (calibrationRunning_ && calibrationRunning_()) return;
  // A second start would reset the action to 0 in the middle of a running dialogue.
  if (running()) return;
  phase_ = TEST_BEG;
  OPERATETEST();
}

void TestProcedure::keyAction(const QString& action) {
  const testproc::KeyAction* k = testproc::keyAction(action);
  // The keys are shown only while a test runs; without one they send nothing.
  if (!k || !running()) return;
  // Action and phase are set before OPERATETEST queues the step: "aUp" gives action 2 and phase
  // TEST_UP, then one "wrTest".
  action_ = k->key;
  phase_ = k->phase;
  if (view_) view_->setResultText(QString::fromUtf8(k->status));
  OPERATETEST();
}

void TestProcedure::kindClick(bool transmitter, int index) {
  // A click for a side the unit does not have leaves kind_ unchanged.
  if (transmitter ? !store_.BTX : !store_.BRX) return;
  kind_ = testproc::kindCode(transmitter, index);
  // The new kind goes to the unit with the last action byte, but only while
  // a test runs: without one that byte may be the start (0) and would start
  // a test the window does not follow.
  if (running()) queue("wrTest");
}

void TestProcedure::rgTipTestTxClick(int index) { kindClick(true, index); }
void TestProcedure::rgTipTestRxClick(int index) { kindClick(false, index); }

void TestProcedure::aReadTest() { queue("rdTest"); }
void TestProcedure::aWriteTest() { queue("wrTest"); }

void TestProcedure::OPERATETEST() {
  switch (phase_) {
    case TEST_BEG: {
      // The transmitter wins when the store reports both sides.
      bool tx;
      if (store_.BTX) {
        tx = true;
      } else if (store_.BRX) {
        tx = false;
      } else {
        // No unit kind known: nothing to test; the window stays idle.
        if (view_) view_->setKindGroupsEnabled(false, false);
        // aTest has already set TEST_BEG; unless the phase goes back, running() stays true and
        // blocks the next start.
        phase_ = TEST_END;
        return;
      }
      // With no window the first kind of the side is used: code 1 for the transmitter, 17 for the
      // receiver.
      int index = 0;
      if (view_) {
        view_->setKindGroupsEnabled(tx, !tx);
        index = tx ? view_->txKindIndex() : view_->rxKindIndex();
      }
      kind_ = testproc::kindCode(tx, index);
      if (view_) {
        view_->setKindText(testproc::kindStatus(tx, index));
        view_->setKeysVisible(true);
      }
      // Clears the key left from an earlier test, since 0 is the action that starts one.
      action_ = 0;
      queue("wrTest");
      // Leaves TEST_BEG so that the test counts as running and a further OPERATETEST call does not
      // start it again.
      phase_ = TEST_RIGHT;
      break;
    }
    case TEST_LEFT:
    case TEST_UP:
    case TEST_RIGHT:
      queue("wrTest");
      break;
    case TEST_END:
      if (view_) view_->setKeysVisible(false);
      break;
  }
}

// Answer 8 only stores the byte and keeps the phase; 0 ends the test with the success text;
// another value, such as 5, ends it with the wrong-answer text.
void TestProcedure::ANSWERTEST(uint8_t answer) {
  answer_ = answer;
  if (answer == ANSWER_GOES_ON) return;
  // The phase has to change first: OPERATETEST hides the keys in its TEST_END branch.
  phase_ = TEST_END;
  if (view_) view_->setResultText(answer == ANSWER_DONE ? testproc::textSuccess() : testproc::textBadAnswer());
  OPERATETEST();
}

void TestProcedure::onNoAnswer() {
  if (view_) view_->setResultText(testproc::textNoAnswer());
}

void TestProcedure::onNotSent(const QString& reason) {
  if (view_) view_->setResultText(QStringLiteral("Нажатие не передано аппарату: ") + reason);
}
