#pragma once
// Commands of zarnik-cli that live in files of their own: each drives the
// window's controllers for one unit through the stages of its command, on
// the unit's thread, from the run of cli_unit (connection, context polling,
// stage guard and the end of the run stay there).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/prompt.h"
#include "cli/cli_options.h"
#include "cli/cli_unit.h"

class MainController;
struct TStore;

namespace cli {

// What a command sees of its unit's run.
struct UnitRun {
  const CliOptions& options;
  int index;            // the unit's place in the options (0-based)
  UnitResult& result;   // stage, json and text of the unit
  TStore& store;
  MainController& main;
  Prompt& prompt;             // the prompt of the main controller (never asks)
  const QStringList& messages;  // what the controllers told through it
  // The answer of the password dialog (the main controller's "Вывести");
  // unset: the dialog is cancelled.
  std::function<PasswordAnswer(const QString& userName)>& passwordAnswer;
  std::function<void(const QString& stage, int percent)> setStage;
  std::function<void(int code, const QString& why)> fail;
  std::function<void()> succeed;
  std::function<void()> describe;  // kind, firmware, mode, clock into result
};

class UnitCommand {
 public:
  virtual ~UnitCommand() = default;
  // Before the link opens: hooks of the controllers, input files. A command
  // that fails here has called run.fail and nothing is sent to the unit.
  virtual bool install() { return true; }
  // The unit's context is known.
  virtual void begin() = 0;
  // Every tick of the run after begin, until the run ends.
  virtual void step() {}
  // The run ends: hooks into the main controller are taken back.
  virtual void detach() {}
};

// Usage and description of these files' commands (the common options follow).
QString commandHelpText(Command c);

// The command of the options when it is one of these files' commands,
// else nullptr.
std::unique_ptr<UnitCommand> makeUnitCommand(UnitRun& run);

}  // namespace cli
