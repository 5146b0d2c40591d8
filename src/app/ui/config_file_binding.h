#pragma once
// Puts the configuration-file commands on the main window: the actions
// "Сохранить XML файл", "Загрузить  XML файл" and "Загрузить BIN файл", the
// XML save after an acknowledged parameter write, and the screen side of
// their results (status panels, labels, editor pages, start view).
#include <QObject>
#include <QString>
#include <memory>

#include "params/config_file_controller.h"

class Tmain_form;
class MainController;
class ParamController;

class ConfigFileBinding : public QObject, public ConfigFileView {
 public:
  // params: the parameter window's controller when there is one (editor
  // values, refills, the save after a write); filesDir: the archive root,
  // empty for AppPaths::filesDir().
  ConfigFileBinding(Tmain_form& form, MainController& ctl, TStore& store, Prompt& prompt,
                    ParamController* params = nullptr, const QString& filesDir = QString());
  ~ConfigFileBinding() override;

  ConfigFileController& controller() { return files_; }

  // ConfigFileView
  void setMainStatus(int panel, const QString& text) override;
  void setParamStatus(int panel, const QString& text) override;
  void fillWindowsList() override;
  void leaveStartView() override;
  void showLoadedContext() override;
  void showBinUnit(const QString& versionLabel, const QString& titleLabel, bool tx, bool rx, bool ethernet) override;
  void refreshEditor() override;
  void setBusy(bool on) override;

 private:
  Tmain_form& form_;
  MainController& ctl_;
  TStore& store_;
  ParamController* params_ = nullptr;
  ConfigFileController files_;
  bool busy_ = false;
};

// Installs the binding; it lives as long as the returned object.
std::unique_ptr<ConfigFileBinding> installConfigFiles(Tmain_form& form, MainController& ctl, TStore& store,
                                                      Prompt& prompt, ParamController* params = nullptr,
                                                      const QString& filesDir = QString());
