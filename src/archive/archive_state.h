#pragma once
// Archive state of the global store: the folder of the current save or load,
// the name list / file name last used, and the moment that names the folder.
#include <QDateTime>
#include <QString>

struct TArchiveState {
  QString SDIRNAME;           // folder of the current save or load (with "/")
  QString SFILENAME;          // names saved or loaded / archive chosen for loading
  QDateTime FOLDERDATETIME;   // the moment that names the save folder
  // The archive a load-all is loading (its path). SDIRNAME is then the
  // archive's copy in a private folder, so names and folders shown to the
  // user come from here.
  QString LOADARCHIVE;
};
