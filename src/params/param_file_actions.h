#pragma once
// The parameter-file commands of the main window: save the parameters into
// a ZIP archive (aFileSaveParam), read everything from the unit and then
// save (aReadParamAll, handed over to the read-all sequence), and load the
// parameters from an archive (aFileLoadParam). No widgets: windows are
// reached through the hooks, questions through Prompt.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/prompt.h"
#include "core/store.h"
#include "params/param_files.h"
#include "core/param_records.h"

namespace archive {
class UnpackedArchive;
}

struct ParamFileHooks {
  // Status panels of the main window and of the parameter window.
  std::function<void(int panel, const QString& text)> mainStatus;
  std::function<void(int panel, const QString& text)> paramStatus;
  std::function<void(bool busy)> busyCursor;
  // The main window's progress label.
  std::function<void(const QString& text)> progressLabel;
  // Without a link the save takes the editor's values of a file's records
  // first (into the edit copies, which are then saved).
  std::function<void(paramfiles::Kind kind)> takeEditor;
  std::function<bool()> ethernetChecked;  // the main window's Ethernet option
  // After a file was loaded: editor pages, context display, passport window.
  std::function<void(paramfiles::Kind kind)> showLoaded;
  // The read-all sequence from a stage (1 transmitter, 2 receiver, 0 none);
  // it ends by calling aFileSaveParam. Unset: the save runs at once.
  std::function<void(int stage)> readAllFromStage;
  // Minimal view of the main window: leave it (true when it was on).
  std::function<bool()> leaveMinimalView;
  // The passport window (aViewId).
  std::function<void()> viewPassport;
  // The window list / file tree of the main window.
  std::function<void()> fillWindowsList;
  // Text of the selected file-tree node when the load starts from the tree
  // (a null string: ask with a dialog).
  std::function<QString()> treeArchive;
  // The archive root "Files/" with the trailing slash.
  std::function<QString()> filesDir;
  std::function<QDateTime()> now;
};

class ParamFileController : public QObject {
  Q_OBJECT
 public:
  ParamFileController(TStore& store, Prompt& prompt, QObject* parent = nullptr);

  ParamFileHooks hooks;
  // The records of the files in the store: the read copies, or for the
  // parameter records the edit copies (the editor's values).
  ParamRecordSet recordSet(bool editCopies = false);

  // "Сохранить параметры в ZIP файл". Returns whether the files were written
  // (and, unless a save-all runs, packed).
  bool aFileSaveParam();
  // What the last save left out and why (one line each): the Ethernet
  // board's file of a unit whose board was not read in this session.
  const QStringList& leftOut() const { return leftOut_; }
  // "Сохранить параметры в файл".
  void aReadParamAll();
  // "Загрузить параметры из файла". Returns whether everything was loaded.
  bool aFileLoadParam();

  // Stage the read-all starts from for the unit kind in force.
  int readAllStage() const;

 private:
  void mainStatus(int panel, const QString& text);
  void paramStatus(int panel, const QString& text);
  void busy(bool on);
  QString filesDir() const;
  QDateTime now() const;
  // Loads the files of folder, the unpacked copy of the archive zip;
  // unpacked: the private folder to delete at the end (a single load).
  bool loadFrom(const QString& folder, const QString& zip, archive::UnpackedArchive* unpacked);

  TStore& store_;
  Prompt& prompt_;
  QStringList leftOut_;
};
