#pragma once
// What a subsystem's windows need from the program's main window, and all
// they know of it: the actions by name, the main status bar and progress bar,
// the archive tree, and the window that owns the others. The main window
// implements it; the subsystems' windows and bindings receive it when the
// program is assembled. Widgets are only named here, so this room stays free
// of the widget library.
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QProgressBar;
class QTreeView;
class QWidget;

class TShell {
 public:
  virtual ~TShell() = default;

  // The window the subsystems' windows and dialogs belong to.
  virtual QWidget* shellWindow() = 0;

  // ---- actions of the action table, by name ("aReadParam")
  virtual QAction* action(const QString& name) const = 0;
  // Attaches the command of an action (replaces an earlier one).
  virtual void setHandler(const QString& name, std::function<void()> handler) = 0;
  // Runs the command as a trigger would.
  virtual void execute(const QString& name) = 0;

  // ---- the main window's status bar (panels 0..2) and progress bar
  virtual void setStatusText(int panel, const QString& text) = 0;
  virtual QProgressBar* mainProgressBar() = 0;

  // ---- the archive tree: its view, and who fills its "Окна" branch
  virtual QTreeView* archiveTree() = 0;
  virtual QMenu* archiveTreeMenu() = 0;
  virtual void setFillWindowsList(std::function<void(bool)> fill) = 0;
  // Whether the windows offer the version-7 journals and measurements now.
  virtual bool journalsV7() const = 0;
};
