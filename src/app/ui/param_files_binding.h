#pragma once
// Wires the parameter-file commands (aFileSaveParam, aReadParamAll,
// aFileLoadParam) to the main window, the main controller and the passport.
#include <functional>

class ActionList;
class MainController;
class ParamController;
class ParamFileController;
class PassportController;
class Tid_form;
class Tmain_form;

void installParamFileActions(Tmain_form& form, MainController& main, ParamController& params,
                             ParamFileController& files, PassportController& passport, Tid_form& idForm);
// viewPassport: opens the passport window modally (aViewId), making it first if need be.
void installParamFileActions(Tmain_form& form, MainController& main, ParamController& params,
                             ParamFileController& files, PassportController& passport,
                             std::function<void()> viewPassport);
