#pragma once
// The keyboard: shortcuts of the main window's commands, the keys every
// secondary window answers (F5 reads its data from the unit, Ctrl+S saves
// it, Escape closes it) and the list of them all under "Помощь".
#include <QString>
#include <QStringList>

class ActionList;
class QMainWindow;
class QWidget;

namespace keyboard {

// Shortcuts of the actions (Ctrl+Q quits from any window; Ctrl+1..6 open
// the windows; F5 and Ctrl+S act in the window whose tool bar holds the
// action). The actions whose keys act in a secondary window are taken off
// mainWindow, so that each key there has one action.
void assignShortcuts(ActionList& actions, QWidget* mainWindow = nullptr);

// A secondary window: Escape closes it.
void closeOnEscape(QWidget& window);

// "&Файл": the menu title with its first letter as the mnemonic.
QString menuTitle(const QString& title);

// The lines of the shortcut list, "key — what it does".
QStringList shortcutList();

}  // namespace keyboard
