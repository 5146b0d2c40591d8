#pragma once
// show of zarnik-cli: an archive of the archive tree (read-all or
// parameters), or an XML or BIN configuration file, loaded exactly as the
// window's "Загрузить всё" loads it - through the load-all controller and
// the configuration-file controller - without a unit. The file is copied
// into a temporary folder and unpacked and loaded there; the folder goes
// afterwards, the file itself is only read.
#include <QJsonObject>
#include <QString>

namespace cli {

QString showHelp();

struct ShowResult {
  int exitCode = 2;
  QString text;      // standard output
  QJsonObject json;  // the same as one JSON object
  QString error;     // why it could not be shown (exit code 2)
};

ShowResult showFile(const QString& path);

}  // namespace cli
