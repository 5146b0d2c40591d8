/*
 * Makes menus and buttons reachable from the keyboard, also when a key press arrives as a Latin
 * letter while the mnemonics are Russian. One application-wide event filter translates the key by
 * its position and looks for a matching menu title, button or open menu item, giving way whenever
 * the Latin letter itself is in use. The other helpers prepare tool bar buttons and bind F10 to
 * the menu bar.
 */
#include "core/ui/window_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include "common/mnemonic.h"

namespace windowkeys {

namespace {

const char kMarked[] = "zlMnemonicKept";

// A button of the bar shows the action's icon text, which Qt strips of its
// marker: the button gets the marked text back whenever the action changes.
void keep(QToolButton* b, QAction* a) {
  // Icon-only buttons show no text, so they are left alone.
  auto sync = [b, a] {
    if (b->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
    if (b->text() != a->text()) b->setText(a->text());
  };
  sync();
  // QAction::changed comes after the button has taken the change itself.
  QObject::connect(a, &QAction::changed, b, sync);
}

// The mnemonic targets of a window: its menu bars' titles and its buttons.
struct Targets {
  QList<QPair<QMenuBar*, QAction*>> titles;
  QList<QAbstractButton*> buttons;
};

Targets targetsOf(QWidget* window) {
  Targets t;
  // findChildren also descends into child windows, hence the window() test. Hidden or disabled
  // targets are left out, so they can neither be activated nor claim a letter.
  for (QMenuBar* bar : window->findChildren<QMenuBar*>())
    if (bar->window() == window && bar->isVisible())
      for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled()) t.titles.append({bar, a});
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->window() == window && b->isVisible() && b->isEnabled()) t.buttons.append(b);
  return t;
}

bool anyWithLetter(const Targets& t, QChar c) {
  for (const auto& [bar, a] : t.titles)
    if (mnemonic::letter(a->text()) == c) return true;
  for (QAbstractButton* b : t.buttons)
    if (mnemonic::letter(b->text()) == c) return true;
  return false;
}

class LayoutFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Installed on the application, it sees the events of every object, so all but key presses to
  // widgets are dismissed first. Returning true swallows the key; false lets Qt handle it as
  // usual.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const QChar ru = russianOnKey(k->key());
    if (ru.isNull()) return false;
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    // An open menu gets the key first, with or without Alt; elsewhere Alt is required, so that
    // ordinary typing is untouched.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      if (mods != Qt::NoModifier && mods != Qt::AltModifier) return false;
      return inMenu(menu, QChar(k->key()), ru);
    }
    if (mods != Qt::AltModifier) return false;
    QWidget* window = QApplication::activeWindow();
    if (!window) return false;
    // Collected afresh at each press, because titles and buttons may have changed since the last
    // one.
    const Targets t = targetsOf(window);
    if (anyWithLetter(t, QChar(k->key()))) return false;  // the Latin letter is someone's own
    for (const auto& [bar, a] : t.titles)
      if (mnemonic::letter(a->text()) == ru) {
        bar->setActiveAction(a);
        return true;
      }
    for (QAbstractButton* b : t.buttons)
      if (mnemonic::letter(b->text()) == ru) {
        b->setFocus(Qt::ShortcutFocusReason);
        // The click completes a moment later on a timer, so the button's command does not run
        // inside this filter.
        b->animateClick();
        return true;
      }
    return false;
  }

 private:
  // An open menu: the Russian letter's item, when no item has the Latin one.
  static bool inMenu(QMenu* menu, QChar latin, QChar ru) {
    QAction* found = nullptr;
    for (QAction* a : menu->actions()) {
      if (!a->isVisible() || a->isSeparator()) continue;
      const QChar c = mnemonic::letter(a->text());
      // A Latin match anywhere in the menu wins, even after a Russian one was found, and the menu
      // handles the original key itself.
      if (c == latin) return false;
      // Of several items with the same letter, the first is taken.
      if (c == ru && !found) found = a;
    }
    if (!found) return false;
    // The menu is sent the Russian key in place of the Latin one: Key_Q becomes Й. That code is
    // not in the russianOnKey() table, so this filter ignores the new event and does not call
    // itself endlessly.
    QKeyEvent again(QEvent::KeyPress, ru.unicode(), Qt::NoModifier, QString(ru.toLower()));
    QApplication::sendEvent(menu, &again);
    return true;
  }
};

}  // namespace

void reachable(QToolBar& bar) {
  for (QAction* a : bar.actions()) {
    auto* b = qobject_cast<QToolButton*>(bar.widgetForAction(a));
    // The mark lets this be called again after actions are added, without connecting a button
    // twice.
    if (!b || b->property(kMarked).toBool()) continue;
    b->setProperty(kMarked, true);
    // Tab reaches the button, but a mouse click does not take the focus from the field being
    // edited.
    b->setFocusPolicy(Qt::TabFocus);
    keep(b, a);
  }
}

void f10OpensMenu(QMenuBar& bar) {
  QWidget* window = bar.window();
  auto* s = new QShortcut(QKeySequence(Qt::Key_F10), window);
  s->setContext(Qt::WindowShortcut);
  QObject::connect(s, &QShortcut::activated, &bar, [b = &bar] {
    // Read at the key press, so menus added after this call are found too.
    for (QAction* a : b->actions())
      if (a->isVisible() && a->isEnabled()) {
        b->setActiveAction(a);
        return;
      }
  });
}

void followKeyPositions() {
  // Each window may call this, but a second filter would be redundant, so a property on the
  // application records the first. Without an application object nothing is installed.
  if (!qApp || qApp->property("zlLayoutFilter").toBool()) return;
  qApp->setProperty("zlLayoutFilter", true);
  qApp->installEventFilter(new LayoutFilter(qApp));
}

QChar russianOnKey(int qtKey) {
  // The Russian layout over the Latin one, key by key.
  static const struct {
    int key;
    char16_t ru;
  } kKeys[] = {
      {Qt::Key_Q, u'Й'}, {Qt::Key_W, u'Ц'}, {Qt::Key_E, u'У'}, {Qt::Key_R, u'К'}, {Qt::Key_T, u'Е'},
      {Qt::Key_Y, u'Н'}, {Qt::Key_U, u'Г'}, {Qt::Key_I, u'Ш'}, {Qt::Key_O, u'Щ'}, {Qt::Key_P, u'З'},
      {Qt::Key_BracketLeft, u'Х'}, {Qt::Key_BracketRight, u'Ъ'}, {Qt::Key_A, u'Ф'}, {Qt::Key_S, u'Ы'},
      {Qt::Key_D, u'В'}, {Qt::Key_F, u'А'}, {Qt::Key_G, u'П'}, {Qt::Key_H, u'Р'}, {Qt::Key_J, u'О'},
      {Qt::Key_K, u'Л'}, {Qt::Key_L, u'Д'}, {Qt::Key_Semicolon, u'Ж'}, {Qt::Key_Apostrophe, u'Э'},
      {Qt::Key_Z, u'Я'}, {Qt::Key_X, u'Ч'}, {Qt::Key_C, u'С'}, {Qt::Key_V, u'М'}, {Qt::Key_B, u'И'},
      {Qt::Key_N, u'Т'}, {Qt::Key_M, u'Ь'}, {Qt::Key_Comma, u'Б'}, {Qt::Key_Period, u'Ю'},
      {Qt::Key_QuoteLeft, u'Ё'},
  };
  for (const auto& k : kKeys)
    if (k.key == qtKey) return QChar(k.ru);
  // A key outside the table gives a null QChar, which the filter takes as "not ours".
  return QChar();
}

}  // namespace windowkeys
