// Every menu and every button of every window opens from the keyboard: each
// caption carries a mnemonic, no letter repeats among what is offered
// together (a menu; a window's menu titles and its buttons, a tab page at a
// time), and the caption without its marker is the program's own text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "app/ui/about_form.h"
#include "app/ui/offline_dlg.h"
#include "app/ui/password_form.h"
#include "app/ui/service_windows.h"
#include "app_windows.h"
#include "common/mnemonic.h"
#include "journal/ui/event_forms.h"
#include "service/ui/calibr_form.h"
#include "service/ui/id_form.h"
#include "service/ui/test_form.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Name of a container -> the captions it offers, markers kept.
using Containers = std::map<std::string, QStringList>;

// Tells whether a button shows a caption that needs a mnemonic. One without text is out; a push
// button, radio button or check box with text is in; a tool button counts only when its style
// shows the text and its direct parent is no tool bar. A button of another class fails every cast
// and is left out.
bool textButton(QAbstractButton* b) {
  if (b->text().isEmpty()) return false;
  if (qobject_cast<QPushButton*>(b) || qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b)) return true;
  auto* t = qobject_cast<QToolButton*>(b);
  // Tool-bar buttons repeat the window's menu items.
  return t && t->toolButtonStyle() != Qt::ToolButtonIconOnly && !qobject_cast<QToolBar*>(t->parentWidget());
}

// The tab a widget lies on ("/измерения"), if any.
QString tabOf(QWidget* w, QWidget* window) {
  // Climbs from the inside out, so with nested tab widgets the innermost page wins. QTabWidget
  // keeps its pages in a stacked widget of its own, hence the tab widget is the page's
  // grandparent; indexOf(p) then confirms that p really is one of its pages.
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (auto* tabs = p->parentWidget() ? qobject_cast<QTabWidget*>(p->parentWidget()->parentWidget()) : nullptr)
      if (tabs->indexOf(p) >= 0) return QStringLiteral("/") + tabs->tabText(tabs->indexOf(p));
  // Empty means that the widget lies on no tab page; collect() then counts it with the menu
  // titles.
  return QString();
}

// Keeps the items in menu order, which the test compares. The title of a submenu is listed, but
// its own items are not followed. A second menu under the same key would replace the first.
void addMenu(QMenu* m, const std::string& where, Containers& out) {
  QStringList items;
  for (QAction* a : m->actions())
    if (!a->isSeparator() && !a->text().isEmpty()) items << a->text();
  out[where] = items;
}

// The window's menu titles and buttons (per tab), its menus, and the
// pop-up menus given.
void collect(QWidget* window, Containers& out, std::initializer_list<QMenu*> popups = {}) {
  const std::string name = window->objectName().toStdString();
  QStringList top;
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
    // findChildren goes down into child windows as well; what belongs to one of those is not
    // offered together with this window's captions.
    if (bar->window() != window) continue;
    for (QAction* m : bar->actions()) {
      top << m->text();
      // The key takes the title without its marker: a title "&Файл" in Tmain_form gives
      // "Tmain_form>Файл".
      if (m->menu()) addMenu(m->menu(), name + ">" + mnemonic::plain(m->text()).toStdString(), out);
    }
  }
  // Buttons on tab pages wait here until the loop is through, because each page's list starts with
  // the finished top.
  std::map<QString, QStringList> tabs;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->window() != window || !textButton(b)) continue;
    const QString tab = tabOf(b, window);
    if (tab.isEmpty()) top << b->text();
    else tabs[tab] << b->text();
  }
  out[name] = top;
  // Two pages of a tab widget are not open together, so both may use the same letter, but each
  // competes with the menu titles and the buttons outside the tabs. "Tevent_form_v7/измерения"
  // therefore holds the three menu titles and the page's own "Найти".
  for (const auto& [tab, texts] : tabs) out[name + tab.toStdString()] = top + texts;
  // A pop-up is not reached through a menu bar title, so its object name makes the key, as in
  // "Tmain_form>pmTree".
  for (QMenu* m : popups) addMenu(m, name + ">" + m->objectName().toStdString(), out);
}

QStringList plain(const QStringList& l) {
  QStringList out;
  for (const QString& t : l) out << mnemonic::plain(t);
  return out;
}

// The captions are read from the built widgets, so the test need not show a window. What is found
// is compared with the table in both directions, and the letters are checked within each
// container. dir and prompt are declared before app, so they outlive it.
TEST(Mnemonics, EveryMenuAndButtonOfEveryWindow) {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir.path());
  Tabout_form about;
  Tpassword_form password;
  Toffline_dlg offline;
  Containers seen;
  for (QWidget* w : std::initializer_list<QWidget*>{
           &app.paramWindow->ensureForm(), &app.journalWindows->v7(),
           &app.journalWindows->old(), &app.service->testForm(), &app.service->calibrForm(), &app.ensureIdForm(),
           &about, &password, &offline})
    collect(w, seen);
  collect(app.mainForm.get(), seen, {app.mainForm->archiveTreeMenu()});
  // The link's button says what it does now.
  const QString link = mnemonic::plain(app.mainForm->action(QStringLiteral("aLink"))->text());
  // link is read from the program and then put into the table twice, so the table could not catch
  // a wrong caption; this check can.
  EXPECT_TRUE(QStringList({"Включить", "Подключить", "Отключить", "Остановить"}).contains(link)) << link.toStdString();

  // What each container offers, as the engineer reads it.
  const std::map<std::string, QStringList> want = {
      {"Tmain_form", {"Файл", "Управление", "Настройки", "Вид", "Помощь", "Прервать", link, "Сохранить всё", "Загрузить всё",
                      "Подключить"}},
      {"Tmain_form>Файл", {"Загрузить всё", "Сохранить всё", "Загрузить  XML файл", "Сохранить XML файл",
                           "Загрузить BIN файл", "Создать файл с заданием", "Выйти"}},
      {"Tmain_form>Управление", {"Синхронизировать часы", "Вывести"}},
      {"Tmain_form>Настройки", {link, "Вкл.Ethernet", "Журнал связи", "Вкл.Асинхр.COM", "Пользователь"}},
      {"Tmain_form>Вид", {"Окно параметров", "Окно событий", "Окно событий вер.7", "Окно теста", "Окно калибровки",
                          "Окно паспортизации", "Парк аппаратов"}},
      {"Tmain_form>Помощь", {"О программе", "Клавиши"}},
      {"Tmain_form>pmTree", {"Загрузить ZIP файл", "Удалить файл, папку", "Копировать файл", "ZIP файлы",
                             "Сравнить с…", "Сравнить с аппаратом", "Отчёт о проверке…"}},
      {"Tparam_form", {"Файл", "Управление", "Параметры ПРЦ"}},
      {"Tparam_form>Файл", {"Загрузить параметры из файла", "Сохранить параметры в файл", "Загрузить  XML файл",
                            "Загрузить BIN файл", "Сравнить с файлом…", "Закрыть окно"}},
      {"Tparam_form>Управление", {"Вывести"}},
      {"Tparam_form>Параметры ПРЦ", {"Читать параметры из ПРЦ", "Записать параметры в ПРЦ",
                                     "Читать параметры локальной сети из ПРЦ", "Записать параметры локальной сети в ПРЦ",
                                     "Читать параметры ПКД", "Записать параметры ПКД"}},
      {"Tevent_form_v7", {"Файл", "События", "Измерения"}},
      {"Tevent_form_v7/события вер.7", {"Файл", "События", "Измерения", "Найти", "Срабатываний", "Оперативный",
                                        "Технологический", "Новые", "Все ", "Нет", "Равно", "Позже", "Раньше",
                                        "Общий журнал", "Достоверные даты"}},
      {"Tevent_form_v7/измерения", {"Файл", "События", "Измерения", "Найти"}},
      {"Tevent_form_v7>Файл", {"Загрузить измерения", "Сохранить измерения", "Закрыть окно"}},
      {"Tevent_form_v7>События", {"Сохранить все события вер.7", "Обновить события вер.7",
                                  "Сохранить файл событий вер.7", "Загрузить файл событий вер.7"}},
      {"Tevent_form_v7>Измерения", {"Читать измерения", "Читать измерения и сохранить"}},
      {"Tevent_form", {"Файл", "События"}},
      {"Tevent_form>Файл", {"Загрузить события из файла ", "Закрыть окно"}},
      {"Tevent_form>События", {"Читать события из ПРЦ"}},
      {"Ttest_form", {"Файл", "Управление", "тест выходных реле", "тест выходных сигналов", "манипуляция сигналом КЧ",
                      "тест выходных реле", "тест входного сигнала"}},
      {"Ttest_form>Файл", {"Закрыть окно"}},
      {"Ttest_form>Управление", {"Вывести", "Тест", "Влево", "Вверх", "Вправо"}},
      {"Tcalibr_form", {"Файл", "Управление"}},
      {"Tcalibr_form>Файл", {"Закрыть окно"}},
      {"Tcalibr_form>Управление", {"Вывести", "Калибровка", "Окончить калибровку", "Продолжить калибровку"}},
      {"Tid_form", {"Файл", "Управление", "Далее"}},
      {"Tid_form>Файл", {"Загрузить идент. файл", "Сохранить идент. файл", "Закрыть окно"}},
      {"Tid_form>Управление", {"Очистить идент. поля "}},
      {"Tabout_form", {"Закрыть"}},
      {"Tpassword_form", {"Применить и закрыть"}},
      {"Toffline_dlg", {"Далее"}},
  };
  // Goes through what was found and not through the table, so a new window, tab page or menu fails
  // until it is listed. The failure does not end the test, and the other containers are still
  // checked.
  for (const auto& [where, texts] : seen) {
    SCOPED_TRACE(where + ": " + texts.join(QStringLiteral(" | ")).toStdString());
    const auto it = want.find(where);
    if (it == want.end()) {
      ADD_FAILURE() << "a container the table does not know";
      continue;
    }
    QStringList got = plain(texts), expected = it->second;
    // A key with '>' is a menu, whose order counts. For the rest only the set of captions matters,
    // with repeats: sorting keeps both "тест выходных реле" of Ttest_form, so one missing would
    // show.
    if (where.find('>') == std::string::npos) {  // buttons: in the order they were made
      got.sort();
      expected.sort();
    }
    EXPECT_EQ(got, expected);
    // A new set for each container: a letter may serve again in another menu or window.
    QSet<QChar> letters;
    for (const QString& t : texts) {
      // Needs the caption with its marker, so it reads texts and not got. A caption without a
      // mnemonic puts a null character into the set, and a second one is then reported as repeated
      // too.
      const QChar c = mnemonic::letter(t);
      EXPECT_FALSE(c.isNull()) << "no mnemonic: " << t.toStdString();
      EXPECT_FALSE(letters.contains(c)) << "repeated: " << t.toStdString();
      letters.insert(c);
    }
  }
  // The other direction: a listed container that was not found fails here.
  for (const auto& [where, texts] : want) EXPECT_TRUE(seen.count(where)) << "missing: " << where;
}

TEST(Mnemonics, MarkAndPlain) {
  struct Case {
    const char* caption;
    // Wanted letters in order of preference, matched in either case: "КО" marks the "к" of
    // "Отключить" although "О" stands earlier in the caption. With an empty string the first
    // letter is marked.
    const char* keys;
    const char* marked;
  } cases[] = {
      {"Файл", "", "&Файл"},
      {"Закрыть окно", "О", "Закрыть &окно"},
      {"Отключить", "КО", "От&ключить"},
      {"Остановить", "КО", "&Остановить"},   // the first choice is not there
      {"Вкл.СОМ-USB", "EU", "Вкл.СОМ-&USB"},
      {"Окно событий вер.7", "7", "Окно событий вер.&7"},
      {" (пусто)", "Z", " (&пусто)"},        // no choice there: the first letter
      {"A&B", "B", "A&&&B"},                 // an ampersand of the caption stays one
  };
  // Checks the way there and back: plain() must undo mark(). For "A&B" with "B" the caption's own
  // ampersand is doubled and a third one marks the letter, giving "A&&&B", which reads "A&B"
  // again.
  for (const Case& c : cases) {
    const QString m = mnemonic::mark(QString::fromUtf8(c.caption), QString::fromUtf8(c.keys));
    EXPECT_EQ(m, QString::fromUtf8(c.marked)) << c.caption;
    EXPECT_EQ(mnemonic::plain(m), QString::fromUtf8(c.caption)) << c.caption;
  }
  EXPECT_EQ(mnemonic::letter(QStringLiteral("От&ключить")), QChar(u'К'));
  // A doubled ampersand is text and not a marker, so there is no letter to return.
  EXPECT_TRUE(mnemonic::letter(QStringLiteral("A&&B")).isNull());
}

}  // namespace
