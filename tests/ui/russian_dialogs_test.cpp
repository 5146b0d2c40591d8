// Every standard dialog the program shows speaks Russian: Qt's own buttons,
// labels, tool tips and menus are translated once Qt's catalogue is loaded.
#include <QAbstractButton>
#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/main_controller.h"
#include "app/qt_translations.h"
#include "archive/archive_zip.h"
#include "common/file_errors.h"
#include "link/link_errors.h"
#include "tests/ui/app_windows.h"
#include "app/ui/prompt_dialogs.h"
#include "app/ui/service_windows.h"
#include "common/string_tables.h"
#include "journal/ui/event_forms.h"
#include "journal/ui/pix_plot.h"
#include "tests/app/scripted_prompt.h"

namespace {

// Latin words that are names, not English: the product, unit kinds,
// interfaces, formats and the telemechanics terms of the unit's own
// documentation ("ASDU", "CP 56", parity "NONE"/"EVEN", "E-mail") and key
// names ("Enter"), as the program's texts use them.
const QSet<QString>& latinNames() {
  static const QSet<QString> s = {"ZOD", "Tx", "Rx", "ZarnikLinux", "TCP", "IP", "COM", "USB", "ZIP", "XML",
                                  "BIN", "CSV", "PNG", "Ethernet", "Modbus", "Linux", "GPS", "MAC", "ASDU", "CP",
                                  "NONE", "EVEN", "ODD", "mail", "Enter", "CRC"};
  return s;
}

// English words in a text shown to the user. File patterns ("*.br"),
// keyboard accelerators ("&") and the shortcut keys that menus show after a
// tab ("Ctrl+Z", the same in Russian menus) are not words.
QStringList englishWords(QString text) {
  static const QRegularExpression device(QStringLiteral("(/dev/)?tty\\w+"));  // port names are data
  text.remove(device);
  if (const int tab = text.indexOf('\t'); tab >= 0) text.truncate(tab);
  static const QRegularExpression pattern(QStringLiteral("\\*\\.[A-Za-z0-9]+|\\*"));
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  text.remove(tags).remove(pattern).remove('&');
  QStringList out;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString w = it.next().captured();
    if (!latinNames().contains(w)) out << w;
  }
  return out;
}

// Everything a dialog shows as its own text: title, buttons, labels, group
// titles, column headers, combo entries, place-holders, tab captions, the
// texts and tips of its actions and the context menus of its edit fields.
// File names and paths are data, not captions: the file dialog's folder
// combo and its lists are left out.
QStringList dialogTexts(QWidget* dlg) {
  QStringList t{dlg->windowTitle()};
  for (auto* b : dlg->findChildren<QAbstractButton*>()) t << b->text() << b->toolTip();
  for (auto* l : dlg->findChildren<QLabel*>()) t << l->text() << l->toolTip();
  for (auto* g : dlg->findChildren<QGroupBox*>()) t << g->title();
  for (auto* h : dlg->findChildren<QHeaderView*>()) {
    if (!h->model()) continue;
    for (int i = 0; i < h->count(); ++i) t << h->model()->headerData(i, h->orientation()).toString();
  }
  for (auto* c : dlg->findChildren<QComboBox*>()) {
    if (c->objectName() == QLatin1String("lookInCombo")) continue;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
  }
  for (auto* tb : dlg->findChildren<QTabBar*>())
    for (int i = 0; i < tb->count(); ++i) t << tb->tabText(i);
  for (auto* a : dlg->findChildren<QAction*>()) t << a->text() << a->toolTip() << a->statusTip();
  for (auto* m : dlg->findChildren<QMenu*>()) t << m->title();
  for (auto* w : dlg->findChildren<QWidget*>()) t << w->toolTip() << w->windowTitle();
  for (auto* v : dlg->findChildren<QChartView*>()) {
    for (QAbstractSeries* series : v->chart()->series()) t << series->name();
    for (QAbstractAxis* axis : v->chart()->axes()) t << axis->titleText();
    t << v->chart()->title();
  }
  for (auto* e : dlg->findChildren<QLineEdit*>()) {
    t << e->placeholderText();
    std::unique_ptr<QMenu> m(e->createStandardContextMenu());
    for (QAction* a : m->actions()) t << a->text();
  }
  t.removeAll(QString());
  return t;
}

struct Seen {
  QStringList texts;    // all texts of the dialog
  QStringList buttons;  // captions of its dialog buttons, in order
  QStringList english;  // English words found, with the text they stood in
};

Seen inspect(QWidget* w) {
  Seen seen;
  seen.texts = dialogTexts(w);
  for (auto* b : w->findChildren<QPushButton*>())
    if (b->isVisible()) seen.buttons << b->text().remove('&');
  for (const QString& text : seen.texts)
    for (const QString& e : englishWords(text)) seen.english << e + " in \"" + text + "\"";
  // With ZL_SCREENSHOT_DIR set, a picture of each one is saved there.
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty() && !w->objectName().isEmpty()) w->grab().save(shots + "/ru_" + w->objectName() + ".png");
  return seen;
}

// Runs open(), which shows one modal dialog; records what the dialog shows
// and cancels it.
Seen inspectModal(const std::function<void()>& open, const QString& shotName = QString()) {
  Seen seen;
  bool done = false;
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || done) return;
    done = true;
    timer->stop();
    if (!shotName.isEmpty()) w->setObjectName(shotName);
    seen = inspect(w);
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
  });
  timer->start();
  open();
  delete timer;
  EXPECT_TRUE(done) << "no modal dialog came up";
  return seen;
}

class RussianDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setApplicationName(QStringLiteral("ZarnikLinux"));  // the title of untitled boxes
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QString err;
    translator_ = installQtTranslations(*qApp, &err);
    ASSERT_NE(translator_, nullptr) << err.toStdString();
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    delete translator_.data();
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setApplicationName(appName_);
  }
  const QString appName_ = QCoreApplication::applicationName();
  QPointer<QTranslator> translator_;
  QTemporaryDir dir_;
  PromptDialogs prompt_;
};

TEST_F(RussianDialogs, NoEnglishInAnyDialogTheProgramShows) {
  const QString filter = QStringLiteral("Файлы параметров (*.br);;Все файлы (*)");
  struct Case {
    const char* name;
    std::function<void()> open;
    QStringList buttons;  // expected dialog buttons; empty: not checked
  };
  const QString dir = dir_.path();
  const Case cases[] = {
      {"message", [&] { prompt_.message(QStringLiteral("Параметры записаны")); }, {"ОК"}},
      {"question", [&] { prompt_.question(QStringLiteral("Записать параметры?"), QStringLiteral("Запись")); },
       {"ОК", "Отмена"}},
      {"open file", [&] { prompt_.openFile(QStringLiteral("Открыть файл параметров"), dir, filter); }, {}},
      {"save file", [&] { prompt_.saveFile(QStringLiteral("Сохранить файл параметров"), dir, filter); }, {}},
      {"folder", [&] { QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Папка архива"), dir); }, {}},
      {"password", [&] { prompt_.password(QStringLiteral("Петров")); }, {}},
      {"about", [&] { prompt_.about(ABOUT_TEXT()); }, {}},
      {"offline", [&] { prompt_.offline(QStringLiteral("Без прибора")); }, {}},
      {"yes/no", [] { QMessageBox::question(nullptr, QStringLiteral("Выход"), QStringLiteral("Завершить работу?")); },
       {"Да", "Нет"}},
      {"warning", [] { QMessageBox::warning(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Нет связи")); }, {"ОК"}},
      {"error", [] { QMessageBox::critical(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Файл не прочитан")); },
       {"ОК"}},
      {"input text", [] { QInputDialog::getText(nullptr, QStringLiteral("Имя"), QStringLiteral("Введите имя")); },
       {"ОК", "Отмена"}},
      {"input number",
       [] { QInputDialog::getInt(nullptr, QStringLiteral("Адрес"), QStringLiteral("Адрес прибора"), 1, 1, 247); },
       {"ОК", "Отмена"}},
      {"input value",
       [] { QInputDialog::getDouble(nullptr, QStringLiteral("Калибровка"), QStringLiteral("Значение"), 1.5, 0, 100, 2); },
       {"ОК", "Отмена"}},
      {"input choice",
       [] {
         QInputDialog::getItem(nullptr, QStringLiteral("Порт"), QStringLiteral("Порт"), {"Первый", "Второй"}, 0, false);
       },
       {"ОК", "Отмена"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen s = inspectModal(c.open, QString(c.name).replace(' ', '_').remove('/'));
    EXPECT_FALSE(s.texts.isEmpty());
    EXPECT_TRUE(s.english.isEmpty()) << s.english.join("\n").toStdString();
    if (!c.buttons.isEmpty()) {
      QStringList got = s.buttons, want = c.buttons;
      got.sort();
      want.sort();
      EXPECT_EQ(got, want) << s.buttons.join(", ").toStdString();
    }
  }
}

// The file dialog's own captions, looked at one by one: these are the ones
// an untranslated program shows in English.
TEST_F(RussianDialogs, FileDialogCaptions) {
  const Seen s = inspectModal([&] {
    prompt_.saveFile(QStringLiteral("Сохранить"), dir_.path(), QStringLiteral("Файлы параметров (*.br)"));
  });
  for (const char* want : {"Сохранить", "Отмена", "Имя"}) EXPECT_TRUE(s.texts.contains(QString::fromUtf8(want))) << want;
  EXPECT_TRUE(s.english.isEmpty()) << s.english.join("\n").toStdString();
}

// The program's windows, built and wired as the program builds them at
// start: captions, menus, tool bars, tips, tab and column headers, each one
// looked at as it stands after start.
TEST_F(RussianDialogs, NoEnglishInTheWindows) {
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir_.path());
  app.mainForm->show();
  app.paramWindow->ensureForm();  // made when first opened
  app.ensureIdForm();
  app.service->testForm();
  app.service->calibrForm();

  PixPlot plot(prompt);  // the measurement plot, with its axes and legend
  plot.setObjectName(QStringLiteral("PixPlot"));
  QStringList seen;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(w) || w->objectName().isEmpty()) continue;  // menus are read with their windows
    seen << w->objectName();
    SCOPED_TRACE(w->objectName().toStdString());
    Seen s = inspect(w);
    EXPECT_GT(s.texts.size(), 0);
    EXPECT_TRUE(s.english.isEmpty()) << s.english.join("\n").toStdString();
  }
  for (const char* name : {"Tmain_form", "Tparam_form", "Tevent_form", "Tevent_form_v7", "Tid_form", "Ttest_form",
                           "Tcalibr_form", "PixPlot"})
    EXPECT_TRUE(seen.contains(QLatin1String(name))) << name << " not looked at; seen: " << seen.join(", ").toStdString();
}

// Status texts and boxes the link, the port, files and ZIP archives produce
// are Russian sentences; the system's or the library's own words may only
// follow in the closing bracket.
TEST(RussianStatusTexts, LinkFileAndZipErrorsAreRussianSentences) {
  QStringList texts;
  for (int r = 0; r <= 13; ++r) {
    texts << mainctl::tcpStatusText(r, QStringLiteral("12")) << mainctl::serialStatusText(r, QStringLiteral("12"));
  }
  const int errnos[] = {ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, ECONNRESET, EPIPE, ENOENT, EACCES,
                        EBUSY, ENOTTY, EIO, ENAMETOOLONG, ENOSPC, EROFS, EXDEV, ENODEV, -2 /* EAI_NONAME */};
  for (int e : errnos) {
    const QString sys = e > 0 ? QString::fromLocal8Bit(std::strerror(e)) : QStringLiteral("Name or service not known");
    texts << linkerr::tcpConnectFailed(QStringLiteral("10.0.0.5"), QStringLiteral("502"), e, sys)
          << linkerr::serialOpenFailed(QStringLiteral("/dev/ttyUSB0"), e, sys)
          << linkerr::connectionLost(QStringLiteral("10.0.0.5:502"), e, sys)
          << mainctl::libraryErrorText(sys, e);
    if (e > 0) texts << fileerr::errnoText(e) << archive::systemErrorRussian(e);
  }
  for (int z = ZIP_ER_OK + 1; z <= ZIP_ER_CANCELLED; ++z) texts << archive::zipErrorRussian(z, z % 2 ? EACCES : 0);
  for (int f = QFileDevice::ReadError; f <= QFileDevice::CopyError; ++f)
    texts << fileerr::text(QFileDevice::FileError(f), QStringLiteral("File name too long"));
  static const QRegularExpression systemTail(QStringLiteral("\\s*\\([^()]*\\)$"));
  static const QRegularExpression cyrillicStart(QStringLiteral("^[А-Яа-яЁё]"));
  for (const QString& t : texts) {
    if (t.isEmpty()) continue;
    SCOPED_TRACE(t.toStdString());
    EXPECT_TRUE(cyrillicStart.match(t).hasMatch());
    EXPECT_TRUE(englishWords(QString(t).remove(systemTail)).isEmpty()) << englishWords(t).join(' ').toStdString();
  }
}

// Under a C system locale the date picker's calendar and the file dialogs
// still name months and days in Russian.
TEST_F(RussianDialogs, DatesAreRussianUnderACLocale) {
  QLocale::setDefault(QLocale::c());  // as the program finds it under LANG=C.UTF-8
  static const QRegularExpression english(
      "January|February|March|April|May|June|July|August|September|October|November|December|"
      "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday|\\b(Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Oct|Nov|Dec|"
      "Mon|Tue|Wed|Thu|Fri|Sat|Sun)\\b");
  static const QRegularExpression russianMonth(
      "январ|феврал|март|апрел|ма[йя]|июн|июл|август|сентябр|октябр|ноябр|декабр",
      QRegularExpression::CaseInsensitiveOption);
  ScriptedPrompt scripted;
  AppWindows app(scripted, dir_.path());
  QDateEdit* picker = app.journalWindows->v7->DateTimePicker1;
  ASSERT_NE(picker, nullptr);
  QCalendarWidget* cal = picker->calendarWidget();
  ASSERT_NE(cal, nullptr);
  QStringList months;
  for (int m = 1; m <= 12; ++m) {
    picker->setDate(QDate(2026, m, 15));
    cal->setCurrentPage(2026, m);
    for (auto* b : cal->findChildren<QToolButton*>()) months << b->text();
    const QString shown = cal->locale().toString(QDate(2026, m, 15), QStringLiteral("dddd d MMMM"));
    EXPECT_TRUE(russianMonth.match(shown).hasMatch()) << shown.toStdString();
    EXPECT_FALSE(english.match(shown).hasMatch()) << shown.toStdString();
  }
  const QString all = months.join(' ');
  EXPECT_EQ(all.count(russianMonth), 12) << all.toStdString();
  EXPECT_FALSE(english.match(all).hasMatch()) << all.toStdString();
  // The file dialogs speak Russian dates as well.
  for (bool save : {false, true}) {
    QLocale seen = QLocale::c();
    bool found = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d || found) return;
      found = true;
      seen = d->locale();
      d->reject();
    });
    poll.start();
    if (save) prompt_.saveFile(QStringLiteral("Сохранить"), dir_.path(), QString());
    else prompt_.openFile(QStringLiteral("Открыть"), dir_.path(), QString());
    ASSERT_TRUE(found);
    EXPECT_EQ(seen.language(), QLocale::Russian);
    EXPECT_TRUE(russianMonth.match(seen.monthName(12)).hasMatch());
  }
}

// The check itself: without Qt's catalogue the same dialogs do show English.
TEST(RussianDialogsCheck, FindsEnglishWithoutTranslations) {
  PromptDialogs prompt;
  const Seen q = inspectModal([&] { prompt.question(QStringLiteral("Записать параметры?")); });
  EXPECT_TRUE(q.buttons.contains("OK")) << q.buttons.join(", ").toStdString();
  EXPECT_FALSE(q.english.isEmpty());
  QTemporaryDir dir;
  const Seen f = inspectModal([&] { prompt.openFile(QStringLiteral("Открыть"), dir.path(), QString()); });
  EXPECT_FALSE(f.english.isEmpty());
  EXPECT_TRUE(englishWords(QStringLiteral("ZOD Tx ВЧ, файлы (*.br), &Да\tCtrl+Y")).isEmpty());
  EXPECT_EQ(englishWords(QStringLiteral("<b>Look</b> in: ZIP")), QStringList({"Look", "in"}));
}

TEST(QtTranslations, SearchesQtFolderFirst) {
  const QStringList dirs = qtTranslationDirs();
  ASSERT_EQ(dirs.size(), 2);
  EXPECT_TRUE(dirs[1].endsWith("/translations"));
}

}  // namespace
