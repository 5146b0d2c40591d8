#pragma once
// One unit served by zarnik-cli: the main controller of the window with a
// view that keeps what it is told and a prompt that never asks, driven
// through the stages of one command. Every unit runs on a thread of its own
// with its own link, so several units are served at once.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

#include "core/store.h"
#include "cli/cli_options.h"

namespace cli {

// What became of one unit.
struct UnitResult {
  UnitAddress unit;
  int exitCode = ExitUnit;
  QString stage;    // the stage reached (the failing one on failure)
  QString message;  // the failure, or the one-line summary of the success
  QString text;     // full text of the success (standard output)
  QJsonObject json; // the same as a JSON object
  qint64 elapsedMs = 0;
};

// Stage and percentage of a unit, for the progress line.
using ProgressHook = std::function<void(int unitIndex, const QString& stage, int percent)>;

// Serves every unit of the options at once and returns their results in the
// order given. The exchange log of unit i goes to FILE (first) or FILE.<i+1>.
std::vector<UnitResult> runUnits(const CliOptions& options, const ProgressHook& progress = nullptr);

// A moment for the archive folder of a save of this unit (paramOnly: a
// parameter archive) that no unit served here and no folder or ZIP in Files/
// has: a later second when the current one is taken.
QDateTime claimFolderMoment(const TStore& store, bool paramOnly);

// The summary table of several results (one line per unit).
QString summaryTable(const std::vector<UnitResult>& results);

}  // namespace cli
