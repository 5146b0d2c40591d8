#pragma once
// The main window's action list built from the action table: one QAction
// per row, named by the row ("aReadParam"), with its caption, hint, icon and
// check mark. Commands are attached by name with setHandler(); a command
// that is not attached does nothing.
//
// Check marks belong to the commands: triggering a checkable action does not
// flip its mark by itself (the mark is put back before the handler runs);
// the handler inverts it when its algorithm says so. Listen to commands with
// setHandler() or QAction::triggered, not QAction::toggled.
#include <QAction>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <functional>

#include "app/actions.h"

class ActionList : public QObject {
  Q_OBJECT
 public:
  explicit ActionList(QObject* parent = nullptr);

  QAction* action(const QString& name) const { return actions_.value(name, nullptr); }
  QList<QAction*> all() const { return order_; }

  // Attaches the command of an action (replaces an earlier one).
  void setHandler(const QString& name, std::function<void()> handler);
  bool hasHandler(const QString& name) const { return handlers_.contains(name); }
  // Runs the command as a trigger would (whether or not the action is enabled).
  void execute(const QString& name);
  // Asked before a command runs; false refuses it (the asker tells why).
  std::function<bool(const QString& name)> mayRun;

  // Periodic refresh: enabled from the enable rules, visible for the rows
  // whose visibility the table owns. Rows owned by REFRESH_VIS or by a window
  // are left alone.
  void refresh(const ActionState& s);
  // The visibility part of REFRESH_VIS: rows owned by REFRESH_VIS, plus
  // aExtend's caption, hint and icon. Returns the computed result (the caller
  // applies gbIzm).
  actions::RefreshVisResult applyRefreshVis(const ActionState& s, bool ext);

  // Shows a caption on an action of the table with the row's mnemonic
  // ("Отключить" is shown "От&ключить"); the caption itself stays as given.
  static void setCaption(QAction* a, const QString& caption);

  // The icon of an icon key of the table.
  static QIcon iconFor(const QString& key);

 signals:
  void executed(const QString& name);

 private:
  QHash<QString, QAction*> actions_;
  QList<QAction*> order_;
  QHash<QString, std::function<void()>> handlers_;
};
