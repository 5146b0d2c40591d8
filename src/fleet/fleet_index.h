#pragma once
// Indexing of archive folders into the fleet database. Only what is new or
// changed is read: a path whose size and time are as last seen is passed
// over, and one that changed is hashed (SHA-256) - content already known
// under that hash is not read again. Each archive is written in one
// transaction with a unique key on its hash, so two indexers on one server
// store every archive once and every event once. A damaged or hostile
// archive is recorded as refused with its reason; the rest goes on. An
// archive no longer found in a folder that was indexed is marked gone.
// Afterwards each unit that got an archive has its visits compared, each
// with the one before, through the parameter comparison.
#include <QString>
#include <QStringList>
#include <functional>

namespace fleet {

class FleetDb;

struct IndexStats {
  int found = 0;      // archives in the folders
  int read = 0;       // read and stored
  int unchanged = 0;  // path, size and time as last seen
  int known = 0;      // changed path or time, content already in the database
  int refused = 0;    // read and refused (damaged or hostile)
  int gone = 0;       // no longer found
  QStringList errors; // what the database refused, with the archive
};

// Called after each archive: how many of total are done, and the archive.
using IndexProgress = std::function<void(int done, int total, const QString& path)>;

// Indexes every "*.zip" below the folders (any depth). cancelled is asked
// between archives.
IndexStats indexFolders(FleetDb& db, const QStringList& folders, const IndexProgress& progress = {},
                        const std::function<bool()>& cancelled = {});

// Compares every visit of the unit whose previous visit is not the one it
// was compared with (or was never compared). False with the reason.
bool linkUnit(FleetDb& db, const QString& kind, const QString& serial, QString* why);

}  // namespace fleet
