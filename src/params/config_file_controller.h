#pragma once
// The configuration-file commands: "Сохранить XML файл" (also after every
// acknowledged parameter write and at the end of save-all), "Загрузить  XML
// файл" (also for the offline task file and from the file tree) and
// "Загрузить BIN файл". No widgets: the windows are reached through
// ConfigFileView, the records through ConfigFileHooks, questions through
// Prompt.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

#include "core/prompt.h"
#include "core/store.h"
#include "params/config_records.h"

namespace configfile {

// The text the passport user name takes when nobody signed in.
QString unauthorisedUser();

// The last line of the report of an XML save: the values came from the unit,
// from a file, or are edits not yet written to the unit.
QString savedFromUnit();
QString savedFromFile();
QString savedEdited();

// "ВЕРСИЯ ПО Tx 55": the version label after a BIN load.
QString binVersionLabel(bool btx, bool brx, int verPo);
// "ZOD \"Зарник\" Tx": the title label after a BIN load.
QString binTitleLabel(bool btx, bool brx);

// The configuration records of the global store: forSave takes the edit
// copies (what the editor holds), otherwise the read copies; the context,
// the passport and the old-format event ring as they stand.
TConfigRecords configFromStore(const TStore& s, bool forSave);
// Loaded records into the global store: read copies, edit copies started
// from them, context, passport, old-format event ring.
void configToStore(TStore& s, const TConfigRecords& r);

}  // namespace configfile

// What the commands change on screen.
class ConfigFileView {
 public:
  virtual ~ConfigFileView() = default;
  virtual void setMainStatus(int panel, const QString& text) = 0;
  virtual void setParamStatus(int panel, const QString& text) = 0;
  // The window list of the file tree is rebuilt.
  virtual void fillWindowsList() = 0;
  // The start view is left (when on) and the views are refreshed.
  virtual void leaveStartView() = 0;
  // The context display shows the loaded context (it derives VER_PO, BTX, BRX).
  virtual void showLoadedContext() = 0;
  // After a BIN load: version and title labels, editor pages by kind, and
  // the Ethernet board's page when the unit has one (ethernet: VER_PO >= 70).
  // The link's Ethernet option is not touched: a file never changes the
  // link's settings.
  virtual void showBinUnit(const QString& versionLabel, const QString& titleLabel, bool tx, bool rx,
                           bool ethernet) = 0;
  // The four editor groups: transmitter, receiver, local network, Ethernet.
  virtual void refreshEditor() = 0;
  virtual void setBusy(bool) {}
};

// Work of other windows; each hook is optional.
struct ConfigFileHooks {
  std::function<void()> takeEditorValues;  // the editor's values into the edit copies
  std::function<bool()> passportEmpty;     // unset: the mandatory fields of the passport
  std::function<void()> openPassport;      // the passport window, modal
  std::function<QDateTime()> now;
};

class ConfigFileController : public QObject {
 public:
  // filesDir: the archive root ("…/Files/", with the trailing slash).
  ConfigFileController(TStore& store, Prompt& prompt, const QString& filesDir, QObject* parent = nullptr);

  void setView(ConfigFileView* v) { view_ = v; }
  ConfigFileHooks hooks;

  // "Сохранить XML файл". True when a file was written.
  bool aFileSaveXml();
  // "Загрузить  XML файл". True when a file was loaded.
  bool aFileLoadXml();
  // "Загрузить BIN файл". True when a file was loaded.
  bool aLoadBin();

  // A file chosen in the file tree: the node text names a file of the archive root.
  bool loadXmlFromTree(const QString& nodeText);
  // The load of a file already chosen (load-all given an ".xml" or ".bin"
  // file): the same steps as the actions without their choice of source.
  bool loadXmlFile(const QString& path);
  bool loadBinFile(const QString& path);
  // Acknowledged parameter write: the configuration is saved under the
  // offline name.
  void saveAfterWrite();
  // End step of save-all without a unit.
  bool saveAllEnd();

  // File and folder of the last save or load (also in the store's ARCHIVE).
  QString currentFile() const { return file_; }
  QString currentDir() const { return dir_; }

 private:
  QString offlineName();
  QString sourceLine() const;
  // A file chosen in a dialog becomes the current file and folder.
  void chosenBecomesCurrent(const QString& path);
  bool loadXmlPath(const QString& path);
  bool loadBinPath(const QString& path);
  QDateTime now() const;
  QString chooseSaveTarget();
  void status(int panel, const QString& text);
  void loaded(const QString& file, const QString& dir);

  TStore& store_;
  Prompt& prompt_;
  QString filesDir_;
  ConfigFileView* view_ = nullptr;
  QString file_, dir_;
  QString loadWarning_;  // of the XML being loaded, for the editor's panel 0
  bool savingAll_ = false;
  bool afterWrite_ = false;
  QString treeFile_;
};
