/*
 * Adds one action to the main window's view menu that opens the fleet window, building it on the
 * first request and reusing it afterwards. The archive folder is asked for at that moment, not at
 * construction, and the database is chosen from the configuration or else from a default file
 * beside that folder. Archives picked in the window go back out through the callback given to the
 * constructor.
 */
#include "app/ui/fleet_binding.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/actions.h"
#include "app/ui/keyboard.h"
#include "common/mnemonic.h"
#include "core/app_paths.h"
#include "fleet/ui/fleet_form.h"

FleetBinding::FleetBinding(QMainWindow& main, std::function<QString()> filesDir,
                           std::function<bool(const QString&)> openFile, QObject* parent)
    : QObject(parent), main_(main), filesDir_(std::move(filesDir)), openFile_(std::move(openFile)) {
  actFleet = new QAction(mnemonic::mark(QStringLiteral("Парк аппаратов"), QStringLiteral("К")), this);
  actFleet->setObjectName(QStringLiteral("aViewFleet"));
  connect(actFleet, &QAction::triggered, this, [this] { show(); });
  const QString view = actions::menuTitle(MenuId::View);
  // Titles are compared with their mnemonic marks stripped. If no menu matches, the action still
  // exists but hangs in no menu.
  for (QAction* a : main.menuBar()->actions())
    if (a->menu() && mnemonic::plain(a->text()) == view) a->menu()->addAction(actFleet);
}

// The window is also a child of the main window. If that parent has already destroyed it, the
// QPointer is null and the delete does nothing.
FleetBinding::~FleetBinding() { delete form_.data(); }

fleet::FleetForm& FleetBinding::show() {
  if (!form_) {
    const QString files = QDir::cleanPath(filesDir_());
    // The parent of the archive folder: /data/arc gives /data. cleanPath has to drop a trailing
    // slash first, because /data/arc/ would give /data/arc.
    const QString dataDir = QFileInfo(files).absolutePath();
    fleet::DbTarget target;
    QString why;
    if (!fleet::chooseTarget(QString(), AppPaths::configIniPath(), dataDir, &target, &why))
      fleet::parseTarget(fleet::defaultFleetFile(dataDir), &target, &why);
    form_ = new fleet::FleetForm(target, {files}, &main_);
    form_->setWindowFlag(Qt::Window);
    form_->openArchive = [this](const QString& path) {
      if (openFile_) openFile_(path);
    };
    if (!why.isEmpty()) form_->setStatusText(0, why);
    form_->reload();
  }
  form_->show();
  form_->raise();
  form_->activateWindow();
  return *form_;
}

fleet::FleetForm* FleetBinding::form() const { return form_.data(); }
