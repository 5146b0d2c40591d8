#pragma once
// zarnik-cli "params export" and "params import": the parameter blocks of a
// unit to and from the window's XML configuration file, through the
// window's parameter controller and XML routines.
#include <QString>
#include <memory>

#include "cli/cli_command.h"
#include "params/config_records.h"

namespace cli {

// An XML configuration file meant for a unit, read and checked.
struct ImportFile {
  TConfigRecords records;  // the file's values, as the window's reader takes them
  bool tx = false, rx = false;  // unit kind named by context/version
  int verPo = 0;                // firmware version named by context/version
  QString firmware;             // the version text itself ("Тх 7.0")
  bool hasTcp = false;          // the file carries the Ethernet board's addresses
};

// Reads path as the window reads an XML configuration file and checks it
// before anything may go to a unit: well-formed, root "CONFIG", a unit kind
// and a firmware version of 5.2 or later in context/version, and every
// parameter attribute of that kind present, numeric and within its field.
// False with the reason in *why.
bool loadImportFile(const QString& path, ImportFile* out, QString* why);
inline bool checkImportFile(const QString& path, QString* why) {
  ImportFile f;
  return loadImportFile(path, &f, why);
}

std::unique_ptr<UnitCommand> makeParamsExport(UnitRun& run);
std::unique_ptr<UnitCommand> makeParamsImport(UnitRun& run);

}  // namespace cli
