#pragma once
// The parameter comparison in the windows: the file tree's pop-up menu
// offers "Сравнить с…" on an archive or configuration file (against another
// one chosen in a dialog) and, while a unit is connected, "Сравнить с
// аппаратом"; the parameter window's "Файл" menu offers "Сравнить с
// файлом…". Each opens a result window (Tcompare_form). The tree's menu
// also makes the service report of an archive ("Отчёт о проверке…"), opened
// afterwards with the desktop's viewer.
#include <QObject>
#include <QPointer>
#include <functional>

#include "params/param_sources.h"

class QAction;
class Prompt;
class TShell;
class Tcompare_form;
class Tparam_form;
struct ParamWindow;
struct TStore;

class CompareBinding : public QObject {
  Q_OBJECT
 public:
  CompareBinding(TShell& shell, const TStore& store, Prompt& prompt, std::function<QString()> filesDir,
                 ParamWindow* paramWindow, QObject* parent = nullptr);

  QAction* actCompareWith = nullptr;    // file tree: "Сравнить с…"
  QAction* actCompareUnit = nullptr;    // file tree: "Сравнить с аппаратом"
  QAction* actCompareFile = nullptr;    // parameter window: "Сравнить с файлом…"
  QAction* actReport = nullptr;         // file tree: "Отчёт о проверке…"
  // Opens a written report (unset: the desktop's viewer).
  std::function<void(const QString& file)> openReport;

  void compareTreeWith();
  void compareTreeWithUnit();
  void compareWindowWithFile();
  // Writes the report of the selected archive; true when written.
  bool reportOfTreeArchive();
  // The menu entries enabled for the selected node and the connection.
  void updateActions();

  // The result window last opened (null when none or closed).
  Tcompare_form* lastWindow() const;

 private:
  QString selectedPath() const;
  params::ParamSet unitSet() const;
  bool unitRead() const;
  // Loads a side; false (told in a message box) when it cannot be compared.
  bool load(const QString& path, params::LoadedSet* out);
  void open(const params::ParamSet& left, const params::ParamSet& right, const QStringList& problems);
  void addToParamWindow(Tparam_form& f);

  TShell& shell_;
  const TStore& store_;
  Prompt& prompt_;
  std::function<QString()> filesDir_;
  QPointer<Tcompare_form> last_;
};
