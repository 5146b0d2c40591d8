#pragma once
// diff of zarnik-cli: the parameters of two sides compared as the window's
// comparison compares them. A side is a file (read-all or parameter archive,
// parameter folder, XML or BIN configuration file) or "unit": the unit given
// with --tcp or --port, whose parameter blocks are read first. One line per
// difference; --json gives the same as data. Exit codes as diff(1): 0 equal,
// 1 different, 2 an error.
#include <QJsonObject>
#include <QString>

#include "cli/cli_options.h"
#include "params/param_sources.h"

namespace cli {

QString diffHelp();

struct DiffResult {
  int exitCode = 2;
  QString text;      // standard output
  QJsonObject json;  // the same as one JSON object
  QString error;     // standard error (exit code 2)
};

// Two loaded sides compared; allRows: every row, not only the differences.
DiffResult diffSets(const params::LoadedSet& left, const params::LoadedSet& right, bool allRows);
// The command: loads both sides (reading the unit when one side is "unit").
DiffResult runDiff(const CliOptions& options);

}  // namespace cli
