#pragma once
// Joins the parameter controller to the main controller: its requests go out
// on the main controller's descriptors as the request catalogue describes
// them, and the main controller's parameter hooks call the controller.
#include "params/param_controller.h"

class MainController;

TParamPort paramPort(MainController& main);
