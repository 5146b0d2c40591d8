#pragma once
// Puts the read-all sequence and the measurements to work: the main
// controller's hooks ("rdPix" pages, the save offer, unanswered requests),
// the stage steps that queue the reads through the main controller or the
// parameter controller, and the archive routines (folder names, ZIP,
// deletion) behind the saves. Steps of parts not wired here stay open for
// their owners (parameter, journal and passport saves).
#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

#include "core/prompt.h"
#include "app/load_all.h"
#include "app/read_all.h"
#include "core/store.h"
#include "archive/archive_names.h"
#include "journal/pix_controller.h"

class JournalController;
class MainController;
class ParamController;
class ParamFileController;
class PassportController;

class ReadAllWiring : public QObject {
  Q_OBJECT
 public:
  ReadAllWiring(TStore& store, Prompt& prompt, MainController& main, QObject* parent = nullptr);
  ~ReadAllWiring() override;

  ReadAllController readAll;
  PixController pix;
  LoadAllController loadAll;

  // The unit's serial number for folder names (default: the passport's S_NUM).
  std::function<QString()> serialNumber;
  // Archive root, ending in "/" (default: the program's "Files/").
  std::function<QString()> filesDir;
  // The moment now (tests may fix it).
  std::function<QDateTime()> now;
  // A journal block lost while the journals are read whole: true when the
  // journal starts over (set by attachJournal).
  std::function<bool()> restartJournal;
  // The journal's own read of the three journals (no read-all) ends failed.
  std::function<void(const QString& reason)> journalFailed;
  // The connection was lost: the journal being read holds still (set by attachJournal).
  std::function<void()> holdJournal;

  // Parameter reads go through the parameter controller, whose completed
  // blocks advance the sequence.
  void attachParams(ParamController& params);
  // Parameter files: "Сохранить параметры в файл" runs the sequence, and the
  // save stage writes the parameter files.
  void attachParamFiles(ParamFileController& files);
  // Journals: the version-7 three-journal reading and the old journal, their
  // saves into the read-all folder.
  void attachJournal(JournalController& journal);
  // Passport: the save offer's caption and filling, save-all without a unit.
  // labels: the main window's version and device-header texts.
  void attachPassport(PassportController& passport, std::function<QPair<QString, QString>()> labels);

  archive::NameFacts nameFacts() const;
  // GET_FOLDER_NAME for the current unit (FOLDERDATETIME of the store).
  QString folderName(bool paramOnly);
  // The folder name of a single save: a new moment unless a read-all runs.
  QString singleSaveFolderName();
  // The folder of the running read-all: archive root + folder name.
  QString readAllFolder();

 private:
  bool queueRead(const char* id);

  TStore& store_;
  Prompt& prompt_;
  MainController& main_;
};
