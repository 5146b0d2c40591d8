/*
 * Gives the program's actions their keys from one table and produces the readable list of keys
 * from the same table. assignShortcuts looks each action up by name, sets key and context, and
 * takes the actions of secondary windows off the main window. Rows without a description are
 * covered by lines written out by hand in shortcutList, so a change to such a key has to be made
 * in both places.
 */
#include "app/ui/keyboard.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "app/ui/action_list.h"
#include "common/mnemonic.h"

namespace keyboard {

namespace {

struct Key {
  const char* action;
  QKeyCombination key;
  Qt::ShortcutContext context;
  const char* what;  // for the list; nullptr: listed with another row
  bool otherWindow = false;  // acts in a secondary window only
};

// Ctrl+S and F5 stand in several rows. That works because those rows have window context and their
// actions sit in different windows; a key with application context must appear once, or Qt finds
// it ambiguous and triggers neither action.
const Key kKeys[] = {
    {"aExit", Qt::CTRL | Qt::Key_Q, Qt::ApplicationShortcut, "выйти из программы"},
    {"aViewParam", Qt::CTRL | Qt::Key_1, Qt::ApplicationShortcut, "окно параметров"},
    {"aViewEvent", Qt::CTRL | Qt::Key_2, Qt::ApplicationShortcut, "окно событий"},
    {"aViewEvent_v7", Qt::CTRL | Qt::Key_3, Qt::ApplicationShortcut, "окно событий вер.7"},
    {"aViewTest", Qt::CTRL | Qt::Key_4, Qt::ApplicationShortcut, "окно теста"},
    {"aViewCalibr", Qt::CTRL | Qt::Key_5, Qt::ApplicationShortcut, "окно калибровки"},
    {"aViewId", Qt::CTRL | Qt::Key_6, Qt::ApplicationShortcut, "окно паспортизации"},
    {"aReadAll", Qt::CTRL | Qt::Key_S, Qt::WindowShortcut, nullptr},
    {"aReadParam", Qt::Key_F5, Qt::WindowShortcut, nullptr, true},
    {"aReadParamAll", Qt::CTRL | Qt::Key_S, Qt::WindowShortcut, nullptr, true},
    {"aReadEvent", Qt::Key_F5, Qt::WindowShortcut, nullptr, true},
    {"aFileSaveEvent", Qt::CTRL | Qt::Key_S, Qt::WindowShortcut, nullptr, true},
    {"aReadEvent_v7", Qt::Key_F5, Qt::WindowShortcut, nullptr, true},
    {"aFileSaveEvent_v7", Qt::CTRL | Qt::Key_S, Qt::WindowShortcut, nullptr, true},
    {"aLink", Qt::CTRL | Qt::Key_L, Qt::ApplicationShortcut, "подключить / отключить порт"},
};

}  // namespace

// mainWindow must already hold its actions when this runs, since removal affects just the present
// association. The action itself stays alive and keeps working in the other widgets it was added
// to.
void assignShortcuts(ActionList& actions, QWidget* mainWindow) {
  for (const Key& k : kKeys) {
    QAction* a = actions.action(QLatin1String(k.action));
    // A name the action list does not know is skipped, so its key stays unassigned without any
    // message.
    if (!a) continue;
    a->setShortcut(QKeySequence(k.key));
    a->setShortcutContext(k.context);
    // Ctrl+S and F5 of the secondary windows would make the main window's
    // own Ctrl+S ambiguous there.
    if (k.otherWindow && mainWindow) mainWindow->removeAction(a);
  }
}

void closeOnEscape(QWidget& window) {
  auto* s = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  // Window context lets the key work whichever child has the focus. The shortcut is a child of the
  // window and goes with it.
  s->setContext(Qt::WindowShortcut);
  QObject::connect(s, &QShortcut::activated, &window, [w = &window] { w->close(); });
}

QString menuTitle(const QString& title) { return mnemonic::mark(title); }

QStringList shortcutList() {
  QStringList out;
  // Skipping the undescribed rows keeps F5 from being listed three times; the single line added
  // below stands for all of them.
  for (const Key& k : kKeys)
    if (k.what)
      out << QKeySequence(k.key).toString(QKeySequence::NativeText) + QStringLiteral(" — ") + QString::fromUtf8(k.what);
  out << QStringLiteral("F5 — прочитать из аппарата данные открытого окна")
      << QStringLiteral("Ctrl+S — сохранить данные открытого окна (в главном окне: сохранить всё)")
      << QStringLiteral("Esc — закрыть окно параметров, событий, теста или калибровки")
      << QStringLiteral("Delete — удалить выбранный архив в дереве файлов")
      << QStringLiteral("Alt+буква — меню с подчёркнутой буквой; F10 — строка меню");
  return out;
}

}  // namespace keyboard
