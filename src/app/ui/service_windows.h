#pragma once
// The test and calibration windows with their procedures, plugged into the
// main window and its controller: the main window's actions of both
// dialogues (views, start, keys, closing, the developer's direct read and
// write) get their commands, and the controller's hooks hand over the
// answer bytes, ask for the command payloads and report unanswered steps.
//
// One object for both windows; it owns them and the procedures. Destroy it
// before the controller (it unhooks itself).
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

class ServiceWindows : public QObject {
  Q_OBJECT
 public:
  ServiceWindows(Tmain_form& form, MainController& controller, Prompt& prompt, QObject* parent = nullptr);
  ~ServiceWindows() override;

  Ttest_form& testForm() { return *testForm_; }
  Tcalibr_form& calibrForm() { return *calibrForm_; }
  TestProcedure& test() { return *test_; }
  CalibrProcedure& calibr() { return *calibr_; }

 private:
  // Queues a test or calibration request of the catalogue on Req_def.
  void queue(const QString& id);

  QPointer<Tmain_form> form_;
  MainController& ctl_;
  std::unique_ptr<TestProcedure> test_;
  std::unique_ptr<CalibrProcedure> calibr_;
  std::unique_ptr<Ttest_form> testForm_;
  std::unique_ptr<Tcalibr_form> calibrForm_;
  std::function<void(const QString&)> noAnswerBefore_;
};
