#pragma once
// fleet of zarnik-cli: the fleet database - every archive of every unit -
// indexed and asked. fleet index [DIR...], fleet units, fleet history
// SERIAL, fleet events [filters], fleet archives [--refused]. Each takes
// --json and --db URL (or --fleet-db URL): a SQLite file, or
// postgresql://user@host:port/db; without it "db" of [fleet] in config.ini,
// else fleet.sqlite of the data folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace cli {

QString fleetHelp();

struct FleetOutput {
  std::function<void(const QString&)> out;   // standard output
  std::function<void(const QString&)> err;   // standard error: progress and errors
};

// Runs the arguments after "fleet"; returns the exit code (0 done, 2 bad
// usage or a database that cannot be used; index: 1 when an archive was
// refused or could not be stored).
int runFleet(const QStringList& args, const FleetOutput& io);

}  // namespace cli
