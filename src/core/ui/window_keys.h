#pragma once
// The keyboard in every window: tool bars a keyboard user can work, F10 for
// the menu bar, and mnemonics that answer under any keyboard layout.
#include <QChar>

class QMenuBar;
class QToolBar;

namespace windowkeys {

// Each button of the bar that shows its text shows the action's mnemonic
// (Alt+letter presses it); every button is reached with Tab. Keeps the texts
// marked when the actions change. Call again after adding actions.
void reachable(QToolBar& bar);

// F10 in the bar's window opens its first menu.
void f10OpensMenu(QMenuBar& bar);

// Alt and a Latin letter key answers as Alt and the Russian letter on the
// same key (Alt+E as Alt+У) in a window where nothing answers to the Latin
// letter itself, and a letter key in an open menu likewise: Russian
// mnemonics work while a Latin layout is active. Installed once for the
// whole program; later calls do nothing.
void followKeyPositions();

// The Russian letter on the key of a Latin letter (or of , . ; ' [ ] `) of
// the common layouts; a null QChar for other keys.
QChar russianOnKey(int qtKey);

}  // namespace windowkeys
