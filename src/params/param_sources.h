#pragma once
// The parameter sets a comparison takes from files: a read-all or parameter
// archive (".zip", its parameter files read in place, nothing unpacked),
// a parameter folder of ".br" files, an XML configuration (task) file and a
// BIN configuration file. The files are only read.
#include <QString>
#include <QStringList>

#include "params/param_compare.h"

namespace params {

struct LoadedSet {
  bool ok = false;
  ParamSet set;
  // The files of an archive or folder that could not be read, each with the
  // reason ("Param_ln.br: размер 5 байт вместо 13 (версия ПО 70)"); the
  // others are still compared.
  QStringList problems;
  QString error;  // why nothing could be compared (ok false)
};

// Loads path by what it is: a folder, ".zip", ".xml" or ".bin" (case aside).
LoadedSet loadParamSet(const QString& path);
// The ".br" files of a folder (ending in "/"): the context first, then the
// files of its kind and version. name: what the side is called.
LoadedSet loadParamFolder(const QString& folder, const QString& name);

}  // namespace params
