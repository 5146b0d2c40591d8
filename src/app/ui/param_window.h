#pragma once
// Creates the parameter window and its controller, fills the main
// controller's parameter hooks and attaches the parameter actions of the
// main window's action list (aViewParam, aCloseParam, aReadParam,
// aWriteParam, aReadParamLn, aWriteParamLn, aReadParamTcp, aWriteParamTcp).
#include <memory>

#include "params/param_controller.h"
#include "params/ui/param_form.h"

class Tmain_form;
class MainController;

struct ParamWindow {
  std::unique_ptr<ParamController> controller;
  std::unique_ptr<Tparam_form> form;
  ~ParamWindow();
};

std::unique_ptr<ParamWindow> installParamWindow(Tmain_form& main, MainController& ctl, TStore& store, Prompt& prompt);
