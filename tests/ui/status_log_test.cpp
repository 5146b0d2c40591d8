// Status texts are echoed into the exchange log (the link's list and its
// file) when they change, marked so a reader tells them from the frames;
// the port's per-exchange chatter is left out.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/main_controller.h"
#include "core/status_log.h"
#include "params/ui/param_form.h"
#include "service/ui/id_form.h"
#include "tests/app/scripted_prompt.h"
#include "tests/ui/app_windows.h"

namespace {

int countLines(const QStringList& log, const QString& part) {
  int n = 0;
  for (const QString& l : log) n += l.startsWith(statuslog::kStatusLogPrefix) && l.contains(part);
  return n;
}

}  // namespace

TEST(StatusLog, ChatterOfTheExchangeIsToldApart) {
  struct Case {
    const char* text;
    bool chatter;
  };
  const Case cases[] = {
      {"Чтение 12 байт", true},          {"Чтение : 012 байт", true},  {"Ожидание", true},
      {"Ожидание, мс : 30", true},        {"Есть данные для чтения", true}, {"Можно передавать", true},
      {"Чтение параметров", false},       {"Ожидание аппарата прервано", false},
      {"Сокет закрыт", false},            {"Соединение установлено", false},
      {"Чтение12байт", true},             {"  Чтение :7 байт ", true},
      {"Чтение : байт", false},           {"Чтение 12 байт прервано", false},
      {"Ожидание, мс : 3x", false},       {"Чтение 1 2 байт", false},   {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(statuslog::isExchangeChatter(QString::fromUtf8(c.text)), c.chatter);
  }
  EXPECT_FALSE(statuslog::worthLogging(QStringLiteral("   ")));
  // One line whatever the text's line breaks; no frame line starts so.
  EXPECT_EQ(statuslog::line(QStringLiteral("Параметры"), 1, QStringLiteral("Окончена запись\rфайла\n"),
                            QStringLiteral("[  time :  9:5:3.70  ]")),
            QStringLiteral("###  Статус [Параметры, 1]:  Окончена запись файла  [  time :  9:5:3.70  ]"));
}

TEST(StatusLog, EveryWindowsStatusGoesIntoTheExchangeLogOnceWhenItChanges) {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir.path());
  TLink_mb& link = app.controller->link();
  QString error;
  ASSERT_TRUE(app.controller->setExchangeLogFile(dir.filePath("exchange.log"), &error)) << error.toStdString();
  Tmain_form& w = *app.mainForm;

  // A long text, cut in its panel, is there whole.
  const QString panel1 = QStringLiteral("[ZarnikLinux - состояние, 1]");
  const int panel1Before = countLines(link.GETSTRLIST(), panel1);  // the start view's own text
  const QString longText = QStringLiteral("Связь потеряна: TCP соединение с 127.0.0.1:3000 закрыто аппаратом; "
                                          "повторное подключение каждые 3 с");
  w.setStatusText(1, longText);
  w.setStatusText(1, longText);  // the same again: no new line
  EXPECT_EQ(countLines(link.GETSTRLIST(), longText), 1);
  EXPECT_EQ(countLines(link.GETSTRLIST(), panel1), panel1Before + 1);
  // The same text after another is a change again.
  w.setStatusText(1, QStringLiteral("Окончена запись всех файлов"));
  w.setStatusText(1, longText);
  EXPECT_EQ(countLines(link.GETSTRLIST(), longText), 2);
  // A cleared panel writes nothing; the byte counters of panel 2 neither.
  const int before = countLines(link.GETSTRLIST(), QString());
  w.setStatusText(1, QString());
  for (const char* t : {"Чтение 103 байт", "Ожидание", "Чтение : 097 байт", "Ожидание, мс : 30"})
    w.setStatusText(2, QString::fromUtf8(t));
  EXPECT_EQ(countLines(link.GETSTRLIST(), QString()), before);
  w.setStatusText(2, QStringLiteral("Сокет закрыт"));
  EXPECT_EQ(countLines(link.GETSTRLIST(), QStringLiteral("[ZarnikLinux - состояние, 2]:  Сокет закрыт")), 1);

  // The other windows' panels, under their captions.
  app.paramWindow->ensureForm();  // made when first opened
  app.paramWindow->form->setStatusText(1, QStringLiteral("Параметры записаны в ПРЦ"));
  EXPECT_EQ(countLines(link.GETSTRLIST(), QStringLiteral("[Параметры, 1]:  Параметры записаны в ПРЦ")), 1);
  // The parameter window's panels are cut with the whole text in the tool tip too.
  app.paramWindow->form->setStatusText(0, longText + longText);
  EXPECT_EQ(app.paramWindow->form->statusText(0), longText + longText);

  // And in the log file, line by line.
  QFile f(dir.filePath("exchange.log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString file = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(file.contains(statuslog::kStatusLogPrefix + QStringLiteral(" [ZarnikLinux - состояние, 1]:  ") + longText));
  EXPECT_TRUE(file.contains(QStringLiteral("[Параметры, 1]:  Параметры записаны в ПРЦ")));
}

// The passport window is made when first opened: what was said to it before
// then, and the passport as it stands, are in it when it is made, and the
// status text reaches the log once.
TEST(StatusLog, PassportWindowMadeLateShowsWhatWasSaid) {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  AppWindows app(prompt, dir.path());
  ASSERT_EQ(app.idForm, nullptr);  // not made at start
  passport::setFieldText(app.store.PASSPORT.INFO, IF_USER, QStringLiteral("Иванов"));
  app.mainForm->actionList().execute(QStringLiteral("aSaveInfo"));
  ASSERT_TRUE(QFile::exists(AppPaths::filesDir() + QStringLiteral("Info_id.br")));
  ASSERT_EQ(app.idForm, nullptr);

  Tid_form& w = app.ensureIdForm();
  EXPECT_EQ(&app.ensureIdForm(), &w);  // made once
  EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("Сохранён файл Info_id"))) << w.statusText().toStdString();
  EXPECT_EQ(w.comboText(IF_USER), QStringLiteral("Иванов"));
  EXPECT_EQ(countLines(app.controller->link().GETSTRLIST(), QStringLiteral("Сохранён файл Info_id")), 1);
  // Saved again with the window there: the window and the log hear it at once.
  app.mainForm->actionList().execute(QStringLiteral("aSaveInfo"));
  EXPECT_EQ(countLines(app.controller->link().GETSTRLIST(), QStringLiteral("Сохранён файл Info_id")), 1);  // same text
  app.mainForm->actionList().execute(QStringLiteral("aClearInfo"));
  EXPECT_TRUE(w.comboText(IF_USER).isEmpty());
}
