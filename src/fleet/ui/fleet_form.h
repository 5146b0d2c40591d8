#pragma once
// "Парк аппаратов": the fleet database in a window. The tab "Аппараты"
// lists the units (kind, serial number, last visit, firmware, visits);
// choosing one lists its visits in time order, each with the parameters
// changed since the visit before, and Enter (or a double click) on a visit
// opens its archive. The tab "События" searches the events of every unit
// by words, date range, journal and class; Enter on a result opens its
// archive. "Обновить" indexes the archive folders on a thread of its own,
// with its progress in the bar below; the window stays live meanwhile.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "core/ui/shell_form.h"
#include "fleet/fleet_db.h"
#include "fleet/fleet_queries.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace fleet {

class FleetForm : public TShellForm {
  Q_OBJECT
 public:
  // target: the database; folders: what "Обновить" indexes.
  FleetForm(const DbTarget& target, const QStringList& folders, QWidget* parent = nullptr);
  ~FleetForm() override;

  // Opens an archive in the program (unset: nothing happens).
  std::function<void(const QString& path)> openArchive;

  // Opens the database and lists the units; false (told in panel 0) when it
  // cannot be opened.
  bool reload();
  // Starts indexing the folders; false when already running.
  bool startIndex();
  bool indexing() const { return worker_ != nullptr; }
  void search();

  QTabWidget* tabs = nullptr;
  QTreeWidget* unitList = nullptr;
  QTreeWidget* visitList = nullptr;
  QLineEdit* edWords = nullptr;
  QLineEdit* edFrom = nullptr;
  QLineEdit* edTo = nullptr;
  QComboBox* cbJournal = nullptr;
  QComboBox* cbType = nullptr;
  QPushButton* btnSearch = nullptr;
  QTreeWidget* eventList = nullptr;
  QPushButton* btnIndex = nullptr;
  QProgressBar* progress = nullptr;

 signals:
  void indexFinished();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void showUnit();
  void openItem(QTreeWidgetItem* item);
  void indexDone(const QString& summary);

  DbTarget target_;
  QStringList folders_;
  std::unique_ptr<FleetDb> db_;
  QThread* worker_ = nullptr;
  std::atomic<bool> cancel_{false};
};

}  // namespace fleet
