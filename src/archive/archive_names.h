#pragma once
// Names of the archive tree "Files/": the folder of a save, the base name of
// an XML file, the clock stamp of text exports and the shortened path used in
// messages. Pure functions of the facts handed in; the caller keeps the
// shared save moment (FOLDERDATETIME) and passes it by reference.
#include <QDateTime>
#include <QString>

#include "common/records.h"

namespace archive {

// What the names are built from.
struct NameFacts {
  bool linked = false;  // a unit answers
  bool BTX = false;
  bool BRX = false;
  int VER_PO = 0;
  QString S_NUM;   // serial number typed in the serial-number prompt
  QString DEVNUM;  // passport serial number
};

// "yyyy_MM_dd__hh_mm_ss" of a moment.
QString stampText(const QDateTime& t);
// The version part: the decimal number padded on the left to two characters.
QString versionText(int verPo);
// A name part typed by a user or read from a file, made safe to stand in a
// file name: "/", "\\", NUL and control characters become "_", and a part
// that is "." or ".." becomes "_" / "__". Everything else stays.
QString safeNamePart(const QString& part);

// Folder name of a save, ending in "/". Sets FOLDERDATETIME to `now` when no
// unit is linked or paramOnly is set; otherwise the moment already in it
// (set when a read-all started) is used.
QString GET_FOLDER_NAME(const NameFacts& f, bool PARAM_ONLY, QDateTime& FOLDERDATETIME, const QDateTime& now);
// Base name of an XML file: DEVNUM, the moment `now`, kind and version.
QString GET_OFFLINE_NAME(const NameFacts& f, QDateTime& FOLDERDATETIME, const QDateTime& now);

// Stamp from the unit's clock; empty for a day that does not exist.
QString GET_STR_CONTEXT_TIME(const TCLOCK& clock, bool BSHORTNAME);
// A path shortened for messages: up to five leading elements dropped.
QString GET_SHORT_DIRNAME(const QString& DIRNAME);

}  // namespace archive
