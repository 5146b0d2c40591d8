#pragma once
// A shell for a subsystem window under test: the program's action list and
// the widgets the main window would lend, without the main window.
#include <QMenu>
#include <QProgressBar>
#include <QTreeView>
#include <QWidget>

#include "app/ui/action_list.h"
#include "core/shell.h"

namespace zltest {

class ActionShell : public TShell {
 public:
  ActionList actions;
  QWidget window;
  QProgressBar* progress = new QProgressBar(&window);
  QTreeView* tree = new QTreeView(&window);
  QMenu* treeMenu = new QMenu(&window);
  std::function<void(bool)> fillWindowsList;
  bool v7 = false;

  QWidget* shellWindow() override { return &window; }
  QAction* action(const QString& name) const override { return actions.action(name); }
  void setHandler(const QString& name, std::function<void()> handler) override {
    actions.setHandler(name, std::move(handler));
  }
  void execute(const QString& name) override { actions.execute(name); }
  void setStatusText(int panel, const QString& text) override { status[panel & 3] = text; }
  QProgressBar* mainProgressBar() override { return progress; }
  QTreeView* archiveTree() override { return tree; }
  QMenu* archiveTreeMenu() override { return treeMenu; }
  void setFillWindowsList(std::function<void(bool)> fill) override { fillWindowsList = std::move(fill); }
  bool journalsV7() const override { return v7; }

  QString status[4];
};

}  // namespace zltest
