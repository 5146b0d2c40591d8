#pragma once
// The test and calibration windows with their procedures, plugged into the
// main window and its controller: the main window's actions of both
// dialogues (views, start, keys, closing, the developer's direct read and
// write) get their commands, and the controller's hooks hand over the
// answer bytes, ask for the command payloads and report unanswered steps.
//
// One object for both windows; it owns them and the procedures. Each window
// is made when first needed: the procedures talk to it only after the user
// has opened it, so nothing is said to a window that does not exist. Destroy
// this object before the controller (it unhooks itself).
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "service/calibr_procedure.h"
#include "service/test_procedure.h"

class MainController;
class Prompt;
class Tcalibr_form;
class Tmain_form;
class Ttest_form;
class QWidget;

class ServiceWindows : public QObject {
  Q_OBJECT
 public:
  ServiceWindows(Tmain_form& form, MainController& controller, Prompt& prompt, QObject* parent = nullptr);
  ~ServiceWindows() override;

  // The windows, made now if they are not there yet.
  Ttest_form& testForm();
  Tcalibr_form& calibrForm();
  // Whether a window has been made.
  bool testFormMade() const { return testForm_ != nullptr; }
  bool calibrFormMade() const { return calibrForm_ != nullptr; }
  // Called with each window when it is made (Escape, the status echo).
  std::function<void(QWidget&)> onBuilt;
  TestProcedure& test() { return *test_; }
  CalibrProcedure& calibr() { return *calibr_; }

 private:
  // Queues a test or calibration request of the catalogue on Req_def.
  void queue(const QString& id);

  class TestWindowView;
  class CalibrWindowView;

  QPointer<Tmain_form> form_;
  MainController& ctl_;
  std::unique_ptr<TestProcedure> test_;
  std::unique_ptr<CalibrProcedure> calibr_;
  std::unique_ptr<Ttest_form> testForm_;
  std::unique_ptr<Tcalibr_form> calibrForm_;
  std::unique_ptr<TestWindowView> testView_;
  std::unique_ptr<CalibrWindowView> calibrView_;
  std::function<void(const QString&)> noAnswerBefore_;
  std::function<void(const QString&, const QString&)> endedBefore_;
};
