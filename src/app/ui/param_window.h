#pragma once
// Creates the parameter window and its controller, fills the main
// controller's parameter hooks and attaches the parameter actions of the
// main window's action list (aViewParam, aCloseParam, aReadParam,
// aWriteParam, aReadParamLn, aWriteParamLn, aReadParamTcp, aWriteParamTcp).
//
// Built lazily, the window is made when first opened ("Параметры"): the
// controller works without it until then (the records and their edit copies
// live in the store), and the window fills itself from them when made.
#include <functional>
#include <memory>

#include "params/param_controller.h"
#include "params/ui/param_form.h"

class Tmain_form;
class MainController;

struct ParamWindow {
  std::unique_ptr<ParamController> controller;
  std::unique_ptr<Tparam_form> form;  // null until made when built lazily
  // The window, made now if it is not there yet.
  Tparam_form& ensureForm();
  // Called with the window once it is made, before it is filled (the
  // status texts said before it existed reach it after this).
  std::function<void(Tparam_form&)> onBuilt;
  ~ParamWindow();

  std::function<void()> build;  // set by installParamWindow
};

// lazy: the window is made when first opened (or by ensureForm()), not now.
std::unique_ptr<ParamWindow> installParamWindow(Tmain_form& main, MainController& ctl, TStore& store, Prompt& prompt,
                                                bool lazy = false);
