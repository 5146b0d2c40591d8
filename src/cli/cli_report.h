#pragma once
// report of zarnik-cli: the service report of a read-all or parameter
// archive, written as PDF or HTML by the name of the output file. The
// archive is only read. Needs a QGuiApplication (the program makes one,
// offscreen, for this command).
#include <QString>

#include "cli/cli_options.h"

namespace cli {

QString reportHelp();

struct ReportResult {
  int exitCode = 2;
  QString text;   // standard output
  QString error;  // standard error
};

ReportResult runReport(const CliOptions& options);

}  // namespace cli
