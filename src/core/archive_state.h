#pragma once
// Archive state of the global store: the folder of the current save or load,
// the name list / file name last used, and the moment that names the folder.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Which journals the last load from a file filled: the version-7 journals
// and the measurements, or the old journal (an archive of older firmware, a
// BIN file's event buffer, an old journal file). None: nothing loaded since
// the last unit's context.
enum class TLoadedJournals { None, Old, V7 };

struct TArchiveState {
  QString SDIRNAME;           // folder of the current save or load (with "/")
  QString SFILENAME;          // names saved or loaded / archive chosen for loading
  QDateTime FOLDERDATETIME;   // the moment that names the save folder
  // The archive a load-all is loading (its path). SDIRNAME is then the
  // archive's copy in a private folder, so names and folders shown to the
  // user come from here.
  QString loadArchive;
  TLoadedJournals loadedJournals = TLoadedJournals::None;
  // Files of the last load-all that were not loaded, each with the reason;
  // emptied when a load-all starts. The loaders add to it.
  struct Refused {
    QString file;
    QString reason;
  };
  QVector<Refused> refused;
  void refuse(const QString& file, const QString& reason) { refused.push_back({file, reason}); }
  // Files the last load did not find that an archive may lack (the Ethernet
  // board's record of a unit read over a serial line); emptied when a load starts.
  QStringList absent;
  // "file: reason" lines, one per refused file.
  QStringList refusedLines() const {
    QStringList l;
    for (const Refused& r : refused) l << r.file + QStringLiteral(": ") + r.reason;
    return l;
  }
};
