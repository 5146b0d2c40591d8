/*
 * Maps a command to its help text and to the object that carries it out on one unit. The two are
 * separate switches over the same Command values, so a command added to one has to be added to the
 * other by hand; their default branches keep -Wswitch quiet about a forgotten one. Whatever a
 * switch does not know comes back as an empty string or a null pointer, and the caller has to test
 * for that.
 */
#include "cli/cli_command.h"
#include "cli/cli_exports.h"
#include "cli/cli_params_xml.h"

namespace cli {

QString commandHelpText(Command c) {
  switch (c) {
    case Command::ParamsExport:
      return QStringLiteral(
          "Usage: zarnik-cli params export FILE.xml UNITS [options]\n"
          "Reads the unit's parameter blocks as the window reads them (transmitter or receiver\n"
          "block, local network, and the Ethernet board of version-7 units over Ethernet) and\n"
          "writes the window's XML configuration file (with several units: FILE.2.xml ...).\n"
          "The file is written beside itself and renamed into place. An existing file is\n"
          "updated only with --yes, and only when it is an XML configuration file: its values\n"
          "are replaced, anything else in it stays, as after the window's \"replace\" question.\n"
          "  --yes                update an existing FILE.xml\n\n");
    case Command::ParamsImport:
      return QStringLiteral(
          "Usage: zarnik-cli params import FILE.xml --yes UNITS [options]\n"
          "Writes the parameters of an XML configuration file to the unit. The file is checked\n"
          "first (well-formed, a unit kind and firmware version in context/version, every\n"
          "parameter value present and within its field) and must name the unit's kind and\n"
          "version; nothing is sent otherwise. The unit's blocks are read, and each block that\n"
          "differs is written as the window writes an edited page: a unit in service is taken\n"
          "out of service first (the service code comes from the environment variable\n"
          "ZARNIK_SERVICE_CODE and must equal the window's, in config.ini of the data folder),\n"
          "the block is written and read back, and the command fails unless\n"
          "the read-back equals what was written. The unit stays out of service afterwards, as\n"
          "after the window's write.\n"
          "  --yes                confirm the write (without it nothing is sent)\n\n");
    case Command::PixExport:
      return QStringLiteral(
          "Usage: zarnik-cli pix export FILE.csv UNITS [options]\n"
          "Reads the measurement samples of a version-7 unit (FRAM pages) as the window's\n"
          "\"Читать измерения\" does and writes the window's text export of them to FILE.csv\n"
          "(with several units: FILE.2.csv ...).\n\n");
    default: break;
  }
  return QString();
}

// The export objects for pix and for new journal events keep a reference to run, so run has to
// outlive the returned object.
std::unique_ptr<UnitCommand> makeUnitCommand(UnitRun& run) {
  switch (run.options.command) {
    case Command::ParamsExport: return makeParamsExport(run);
    case Command::ParamsImport: return makeParamsImport(run);
    case Command::PixExport: return makePixExport(run);
    // Only the --new form of the journal export has an object here. Without journalNew the case
    // breaks out to the null return, just as for a command this switch does not list, so null does
    // not mean that the command is unknown.
    case Command::JournalExport:
      if (run.options.journalNew) return makeJournalNewExport(run);
      break;
    default: break;
  }
  return nullptr;
}

}  // namespace cli
