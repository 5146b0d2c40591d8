#pragma once
// zarnik-cli "pix export" and "journal export --new": the window's text
// exports of the measurement samples and of the events not read before.
#include <memory>

#include "cli/cli_command.h"

namespace cli {

std::unique_ptr<UnitCommand> makePixExport(UnitRun& run);
std::unique_ptr<UnitCommand> makeJournalNewExport(UnitRun& run);

}  // namespace cli
