/*
 * Runs the test and calibration dialogues between the main window, the controller and two windows
 * made on demand. An action calls a procedure, the procedure queues a request by its id through
 * queue(), and the controller's hooks bring back the answer byte, a missing answer or a request
 * that ended, sorted by that id. What a procedure shows goes through a small view that fetches the
 * window on each call and so makes it the first time. The destructor undoes the hooks, action
 * handlers and views before the windows and procedures go, so the controller must still exist
 * then.
 */
#include "app/ui/service_windows.h"

#include <QLocale>

#include "app/main_controller.h"
#include "app/main_view.h"
#include "app/catalog_request.h"
#include "app/request_catalog.h"
#include "app/ui/main_form.h"
#include "service/ui/calibr_form.h"
#include "service/ui/test_form.h"

namespace {

bool isTestRequest(const QString& id) { return id == QLatin1String("wrTest") || id == QLatin1String("rdTest"); }
bool isCalibrRequest(const QString& id) {
  return id == QLatin1String("wrCalibr") || id == QLatin1String("rdCalibr");
}

}  // namespace

// The procedures' views: each call makes the window first.
class ServiceWindows::TestWindowView : public TestView {
 public:
  explicit TestWindowView(ServiceWindows& w) : w_(w) {}
  void showTestWindow() override { v().showTestWindow(); }
  void setKindText(const QString& text) override { v().setKindText(text); }
  void setResultText(const QString& text) override { v().setResultText(text); }
  void setKeysVisible(bool visible) override { v().setKeysVisible(visible); }
  void setKindGroupsEnabled(bool tx, bool rx) override { v().setKindGroupsEnabled(tx, rx); }
  int txKindIndex() const override { return v().txKindIndex(); }
  int rxKindIndex() const override { return v().rxKindIndex(); }

 private:
  // The constructor can register this view without building a window: the form is looked up here,
  // at the call, and never stored. Even a plain query such as txKindIndex() makes the window if it
  // is missing.
  TestView& v() const { return w_.testForm(); }
  ServiceWindows& w_;
};

class ServiceWindows::CalibrWindowView : public CalibrView {
 public:
  explicit CalibrWindowView(ServiceWindows& w) : w_(w) {}
  void showCalibrWindow() override { v().showCalibrWindow(); }
  void setStatusText(const QString& text) override { v().setStatusText(text); }
  void setStepControlsVisible(bool visible) override { v().setStepControlsVisible(visible); }
  void setEnterEnabled(bool enabled) override { v().setEnterEnabled(enabled); }
  void setShiftUpEnabled(bool enabled) override { v().setShiftUpEnabled(enabled); }
  void setValueEnabled(bool enabled) override { v().setValueEnabled(enabled); }
  QString valueText() const override { return v().valueText(); }
  void setValueText(const QString& text) override { v().setValueText(text); }
  void setRangeText(const QString& text) override { v().setRangeText(text); }
  void setInstructions(const QStringList& lines) override { v().setInstructions(lines); }

 private:
  // Same rule as in the test view: any call, reading valueText() included, makes the calibration
  // window if needed.
  CalibrView& v() const { return w_.calibrForm(); }
  ServiceWindows& w_;
};

ServiceWindows::ServiceWindows(Tmain_form& form, MainController& controller, Prompt& prompt, QObject* parent)
    : QObject(parent), form_(&form), ctl_(controller) {
  const auto queue = [this](const QString& id) { this->queue(id); };
  calibr_ = std::make_unique<CalibrProcedure>(ctl_.store(), prompt, queue);
  // The procedure takes a single character, so the first one of the locale's decimal point is
  // used, and a comma when the locale gives none.
  calibr_->setLocaleSeparator(QLocale().decimalPoint().isEmpty() ? QLatin1Char(',') : QLocale().decimalPoint()[0]);
  // The lambda looks at calibr_ each time it is called, so the test procedure learns the
  // calibration's state of that moment, not the one at construction.
  test_ = std::make_unique<TestProcedure>(ctl_.store(), queue, [this] { return calibr_->running(); });

  ActionList& a = form.actionList();
  testView_ = std::make_unique<TestWindowView>(*this);
  calibrView_ = std::make_unique<CalibrWindowView>(*this);
  test_->setView(testView_.get());
  calibr_->setView(calibrView_.get());

  a.setHandler(QStringLiteral("aViewTest"), [this] { test_->aViewTest(); });
  a.setHandler(QStringLiteral("aTest"), [this] { test_->aTest(); });
  a.setHandler(QStringLiteral("aLeft"), [this] { test_->aLeft(); });
  a.setHandler(QStringLiteral("aUp"), [this] { test_->aUp(); });
  a.setHandler(QStringLiteral("aRight"), [this] { test_->aRight(); });
  a.setHandler(QStringLiteral("aReadTest"), [this] { test_->aReadTest(); });
  a.setHandler(QStringLiteral("aWriteTest"), [this] { test_->aWriteTest(); });
  // Checks the pointer instead of calling testForm(), which would build a window only to close it.
  a.setHandler(QStringLiteral("aCloseTest"), [this] {
    if (testForm_) testForm_->close();
  });
  a.setHandler(QStringLiteral("aViewCalibr"), [this] { calibr_->aViewCalibr(); });
  a.setHandler(QStringLiteral("aCalibr"), [this] { calibr_->aCalibr(); });
  a.setHandler(QStringLiteral("aEnter"), [this] { calibr_->aEnter(); });
  a.setHandler(QStringLiteral("aShiftUp"), [this] { calibr_->aShiftUp(); });
  a.setHandler(QStringLiteral("aReadCalibr"), [this] { calibr_->aReadCalibr(); });
  a.setHandler(QStringLiteral("aWriteCalibr"), [this] { calibr_->aWriteCalibr(); });
  a.setHandler(QStringLiteral("aCloseCalibr"), [this] {
    if (calibrForm_) calibrForm_->close();
  });

  MainControllerHooks& h = ctl_.hooks;
  h.onTestAnswer = [this](uint8_t answer) { test_->ANSWERTEST(answer); };
  h.onCalibrAnswer = [this](uint8_t answer) { calibr_->ANSWERCALIBR(answer); };
  // The payload is put together when the controller asks for it, from the kind and action the
  // procedure holds at that time.
  h.testCommand = [this] { return catalog::payloadWrTest(test_->commandKind(), test_->commandAction()); };
  h.calibrCommand = [this] { return catalog::payloadWrCalibr(calibr_->commandValue(), calibr_->commandAction()); };
  // Whoever else listens to unanswered requests keeps being told.
  noAnswerBefore_ = h.onNoAnswer;
  // The earlier listener is called first and for every id; after that only test and calibration
  // ids reach a procedure, and others are left alone.
  h.onNoAnswer = [this, before = noAnswerBefore_](const QString& id) {
    if (before) before(id);
    if (isTestRequest(id)) test_->onNoAnswer();
    else if (isCalibrRequest(id)) calibr_->onNoAnswer();
  };
  endedBefore_ = h.onRequestEnded;
  // Chained in the same way, but the reason is passed on to the procedure as well.
  h.onRequestEnded = [this, before = endedBefore_](const QString& id, const QString& reason) {
    if (before) before(id, reason);
    if (isTestRequest(id)) test_->onNotSent(reason);
    else if (isCalibrRequest(id)) calibr_->onNotSent(reason);
  };
}

ServiceWindows::~ServiceWindows() {
  MainControllerHooks& h = ctl_.hooks;
  h.onTestAnswer = nullptr;
  h.onCalibrAnswer = nullptr;
  h.testCommand = nullptr;
  h.calibrCommand = nullptr;
  // Puts back what the constructor found. A listener that chained itself on later is overwritten
  // here, so it should be removed before this object is destroyed.
  h.onNoAnswer = noAnswerBefore_;
  h.onRequestEnded = endedBefore_;
  // The form is held by a QPointer and may be gone already; its action list is then not touched.
  if (form_) {
    ActionList& a = form_->actionList();
    for (const char* n : {"aViewTest", "aTest", "aLeft", "aUp", "aRight", "aReadTest", "aWriteTest", "aCloseTest",
                          "aViewCalibr", "aCalibr", "aEnter", "aShiftUp", "aReadCalibr", "aWriteCalibr",
                          "aCloseCalibr"})
      a.setHandler(QLatin1String(n), nullptr);
  }
  // The windows go before the procedures that talk to them.
  test_->setView(nullptr);
  // Both views are detached before the windows are reset, because a call through a view would
  // build its window anew. They are also declared after the procedures and so destroyed before
  // them, which would leave the procedures a dangling pointer.
  calibr_->setView(nullptr);
  testForm_.reset();
  calibrForm_.reset();
}

Ttest_form& ServiceWindows::testForm() {
  if (!testForm_) {
    // The pointer is set before onBuilt and windowMade run, so a call to testForm() from either
    // returns this window instead of making another.
    testForm_ = std::make_unique<Ttest_form>(*form_);
    connect(testForm_.get(), &Ttest_form::txKindClicked, this, [this](int i) { test_->rgTipTestTxClick(i); });
    connect(testForm_.get(), &Ttest_form::rxKindClicked, this, [this](int i) { test_->rgTipTestRxClick(i); });
    if (onBuilt) onBuilt(*testForm_);
    // The controller may have no view yet; the window is then made without being announced.
    if (MainView* v = ctl_.view()) v->windowMade(testForm_->objectName());
  }
  return *testForm_;
}

Tcalibr_form& ServiceWindows::calibrForm() {
  if (!calibrForm_) {
    calibrForm_ = std::make_unique<Tcalibr_form>(*form_);
    // The order is that of testForm(): store the window, let onBuilt prepare it, then announce it
    // by its object name.
    if (onBuilt) onBuilt(*calibrForm_);
    if (MainView* v = ctl_.view()) v->windowMade(calibrForm_->objectName());
  }
  return *calibrForm_;
}

void ServiceWindows::queue(const QString& id) {
  const catalog::CatalogEntry* e = catalog::findRequest(id);
  // An id the catalogue does not know is dropped without a message.
  if (!e) return;
  MainController* c = &ctl_;
  // A reference to the controller's one shared request: prepare() fills it in place, so it must be
  // handed on before the next call to queue() fills it again.
  TReq_mb& d = c->Req_def;
  if (e->direction == catalog::Direction::Write) {
    catalog::prepare(d, *e, id, e->address, e->count, [c](bool& send) { c->ONWRPARAM(send); });
    c->queueWrite(d);  // the key press as it is now
    return;
  }
  // Reads take the other route: the same request gets the read callback and queues itself, without
  // queueWrite().
  catalog::prepare(d, *e, id, e->address, e->count, [c](bool& again) { c->ONRDJKI(again); });
  d.WRITE_REQUEST();
}
