#pragma once
// "Загрузить всё": one archive of the archive tree (or an XML or BIN
// configuration file) is unpacked into a private temporary folder and every
// record it holds is loaded into the windows - parameters with the stored
// context, passport, journals, measurements - and the private folder is
// deleted again. The single-file loads are reached through LoadAllSteps;
// they take their files from the unpacked folder (store.ARCHIVE.SDIRNAME)
// while FLAG_LOAD_ALL is set.
#include <QObject>
#include <QString>
#include <functional>

#include "core/prompt.h"
#include "core/store.h"

struct LoadAllSteps {
  std::function<QString()> filesDir;        // archive root, ending in "/"
  // Text of the selected file-tree node when the load started in the tree
  // (a null string: ask with a dialog).
  std::function<QString()> treeArchive;
  std::function<void()> loadParams;         // aFileLoadParam (restores the context and VER_PO)
  std::function<void(const QString& folder)> loadJournalsV7;
  std::function<void()> loadPix;            // aFileLoadPix
  std::function<void(const QString& folder)> loadOldJournal;
  std::function<void()> loadXml;            // aFileLoadXml with XML_NAME
  std::function<void(const QString& binName)> loadBin;  // aLoadBin
  std::function<void()> fillWindowsList;
  std::function<void()> leaveStartView;     // FLAG_MIN_VIEW off, start panel hidden, REFRESH_VIS
  std::function<void()> refreshVis;         // REFRESH_VIS (the start view stays as it is)
};

class LoadAllView {
 public:
  virtual ~LoadAllView() = default;
  virtual void setStatus(int panel, const QString& text) = 0;
  virtual void setProgressLabel(const QString& text) = 0;
  virtual void hideProgress() = 0;
  virtual void setWaitCursor(bool on) = 0;
};

class LoadAllController : public QObject {
  Q_OBJECT
 public:
  LoadAllController(TStore& store, Prompt& prompt, QObject* parent = nullptr);

  LoadAllSteps steps;
  void setView(LoadAllView* v) { view_ = v; }

  // The command; true when an archive was loaded to the end.
  bool aFileLoadAll();
  // The same for a file named by the caller (the program's command line)
  // instead of the dialog's choice: a ZIP archive, an XML or a BIN file. A
  // missing file or one of another kind is told in a message box.
  bool loadFile(const QString& path);

  // The dialog's filter and title.
  static const QString kFilter;
  static const QString kTitle;

 private:
  void status(int panel, const QString& text);
  void cursor(bool on);
  // path: the file to load; a null string asks (tree or dialog).
  bool load(const QString& path);

  TStore& store_;
  Prompt& prompt_;
  LoadAllView* view_ = nullptr;
};
