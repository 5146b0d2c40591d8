#pragma once
// "Парк аппаратов" in the main window's "Вид" menu: opens the fleet window
// on the database in force ("db" of [fleet] in config.ini, else
// fleet.sqlite of the data folder), indexing the archive tree's folder.
// Opening an archive from it loads it as "Загрузить всё" loads a file.
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMainWindow;

namespace fleet {
class FleetForm;
}

class FleetBinding : public QObject {
  Q_OBJECT
 public:
  FleetBinding(QMainWindow& main, std::function<QString()> filesDir, std::function<bool(const QString&)> openFile,
               QObject* parent = nullptr);
  ~FleetBinding() override;

  QAction* actFleet = nullptr;
  // The window (made when first shown), shown and raised.
  fleet::FleetForm& show();
  fleet::FleetForm* form() const;

 private:
  QMainWindow& main_;
  std::function<QString()> filesDir_;
  std::function<bool(const QString&)> openFile_;
  QPointer<fleet::FleetForm> form_;
};
