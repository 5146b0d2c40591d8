#pragma once
// The program's windows and controllers, built and wired in the program's
// fixed order (main window, parameter editor, journals, read-all and file
// tree, test and calibration, passport) and torn down in the reverse of it.
// The program (main.cpp) and the tests that want the whole program build it
// here, so they cannot drift apart.
//
// Two steps: the constructor makes the link and its controller (serial.ini
// is read then), so that the caller can set the controller up (exchange log,
// polling period) before the windows exist; buildWindows() makes and wires
// the windows. FormCreate() is left to the caller.
#include <QString>
#include <functional>
#include <memory>

#include "app/app_options.h"

class CompareBinding;
class FleetBinding;
class ConfigFileBinding;
class FileTreeBinding;
class JournalController;
class MainBinding;
class MainController;
class ParamFileController;
class PassportController;
class Prompt;
class ReadAllBinding;
class ReadAllWiring;
class ServiceWindows;
class Tid_form;
class Tmain_form;
class JournalWindows;
struct ParamWindow;
struct TStore;

class AppAssembly {
 public:
  AppAssembly(TStore& store, Prompt& prompt, const QString& serialIniPath);
  ~AppAssembly();
  AppAssembly(const AppAssembly&) = delete;
  AppAssembly& operator=(const AppAssembly&) = delete;

  // options: --tcp / --port and the like, applied while the settings are
  // read. filesDir: the archive root ending in "/"; unset, the program's
  // own (AppPaths::filesDir()).
  void buildWindows(const StartOptions& options, std::function<QString()> filesDir = nullptr);

  // Loads a file named on the command line as "Загрузить всё" loads the
  // user's choice: a ZIP archive, an XML or a BIN file. A missing file or
  // one of another kind is told in a message box. True when an archive was
  // loaded to the end (XML and BIN files go to the configuration files).
  bool openFile(const QString& path);

  // The program's start: the file tree is filled once the main window has
  // first painted, not before.
  void fillTreeAfterFirstPaint();

  // The passport window, made now if it is not there yet (it is made when
  // first opened, and fills itself from the passport then).
  Tid_form& ensureIdForm();

  TStore& store;
  Prompt& prompt;
  std::unique_ptr<MainController> controller;
  std::unique_ptr<Tmain_form> mainForm;
  std::unique_ptr<PassportController> passport;
  std::unique_ptr<Tid_form> idForm;  // null until first opened (ensureIdForm)
  std::unique_ptr<MainBinding> binding;
  std::unique_ptr<ParamWindow> paramWindow;
  std::unique_ptr<ParamFileController> paramFiles;
  std::unique_ptr<ConfigFileBinding> configFiles;
  std::unique_ptr<JournalController> journal;
  std::unique_ptr<JournalWindows> journalWindows;
  std::unique_ptr<ReadAllWiring> readAll;
  std::unique_ptr<ReadAllBinding> readAllBinding;
  std::unique_ptr<FileTreeBinding> fileTree;
  std::unique_ptr<ServiceWindows> service;
  std::unique_ptr<CompareBinding> compare;  // "Сравнить с…" of the file tree and the parameter window
  std::unique_ptr<FleetBinding> fleet;      // "Парк аппаратов" in the "Вид" menu
};
