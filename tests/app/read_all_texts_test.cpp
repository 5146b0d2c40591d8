// The fixed texts of the read-all and of the structure check, as written:
// the save offer with its caption, the result panel and the closing box of
// a finished read-all for a given archive, and the four verdicts of the
// structure check on lengths placed at their documented bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "app/main_controller.h"
#include "app/read_all.h"
#include "scripted_prompt.h"
#include "support/test_support.h"

namespace {

// Records the caption of each question too.
class CaptionPrompt : public ScriptedPrompt {
 public:
  QStringList captions;
  bool question(const QString& text, const QString& caption) override {
    captions << caption;
    return ScriptedPrompt::question(text, caption);
  }
};

class PanelLog : public ReadAllView {
 public:
  QStringList panel0, panel1;
  void setStatus(int panel, const QString& text) override { (panel == 0 ? panel0 : panel1) << text; }
  void setProgressLabel(const QString&) override {}
  void setProgress(int) override {}
  void hideProgress() override {}
  void setWaitCursor(bool) override {}
};

TEST(ReadAllTexts, SaveOfferAsksWithTheDeviceNumber) {
  TStore store;
  store.LINKED = true;
  CaptionPrompt prompt;
  prompt.questions.push_back(true);
  ReadAllController ra(store, prompt);
  ra.steps.deviceNumber = [] { return QStringLiteral("ZL-0042"); };
  ra.Timer2Timer();
  // Asked once the timer's slot has returned, so the link polls meanwhile.
  EXPECT_TRUE(prompt.asked.isEmpty());
  ASSERT_TRUE(zltest::waitFor([&] { return ra.messagesPending() == 0; }));
  EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Сохранить параметры ПРЦ, события в ZIP файл")});
  EXPECT_EQ(prompt.captions, QStringList{QStringLiteral("ZL-0042")});
  EXPECT_TRUE(store.FLAG_NEED_SAVE_ALL);
}

// A read-all of a transmitter with firmware 5.0 (parameters, old journal)
// into Files/ZL-0042_2026_03_05__14_07_09_zarnik-tx_50/ of a temporary
// program directory; every read counts as done at once.
TEST(ReadAllTexts, FinishedReadAllNamesItsArchive) {
  QTemporaryDir home;
  const QString files = home.path() + QStringLiteral("/Files/");
  const QString folder = files + QStringLiteral("ZL-0042_2026_03_05__14_07_09_zarnik-tx_50/");
  TStore store;
  store.LINKED = true;
  store.BTX = true;
  store.VER_PO = 50;
  ScriptedPrompt prompt;
  PanelLog view;
  ReadAllController ra(store, prompt);
  ra.setView(&view);
  ReadAllSteps& s = ra.steps;
  s.folderPath = [&] { return folder; };
  s.saveParams = [&] { QDir().mkpath(folder); };
  s.saveOldJournal = [&] { QDir().mkpath(folder); };
  QString packedTo;
  s.pack = [&](const QString& zip, const QString&) {
    packedTo = zip;
    QFile f(zip);
    return f.open(QIODevice::WriteOnly);
  };
  s.removeFolder = [](const QString& f) { return QDir(f).removeRecursively(); };

  ra.aReadAll();
  EXPECT_EQ(packedTo, files + QStringLiteral("ZL-0042_2026_03_05__14_07_09_zarnik-tx_50.zip"));
  ASSERT_GE(view.panel1.size(), 2);
  EXPECT_EQ(view.panel1.mid(view.panel1.size() - 2),
            (QStringList{QStringLiteral("Окончена запись всех файлов"), QStringLiteral("создан ZIP файл")}));
  EXPECT_TRUE(view.panel0.isEmpty()) << "the folder was deleted: no \"Ошибка удаления\"";
  ASSERT_TRUE(zltest::waitFor([&] { return ra.messagesPending() == 0; }));
  EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Окончена запись файла\r"
                                                        "ZL-0042_2026_03_05__14_07_09_zarnik-tx_50.zip\r"
                                                        "в папку\r") +
                                         home.path() + QStringLiteral("/Files\r"
                                                                      "из аппарата посредством ППО.")});
}

// The main window as far as the structure check needs it: its status panels.
class StatusPanels : public MainView {
 public:
  QString status[3];
  bool actionChecked(const QString&) const override { return false; }
  void setActionChecked(const QString&, bool) override {}
  void setActionLook(const QString&, const QString&, const QString&, const QString&) override {}
  QString tcpAddrText() const override { return QString(); }
  QString tcpPortText() const override { return QString(); }
  QString portText() const override { return QString(); }
  void setStatusText(int panel, const QString& text) override { status[panel] = text; }
  QString statusText(int panel) const override { return status[panel]; }
  void setWindowStatus(const QString&, int, const QString&) override {}
  void setLamp(LinkLamp, int) override {}
  void setDisplayTone(DisplayTone) override {}
  void applyContext(const monitor::ContextView&) override {}
  monitor::WindowFacts windowFacts() const override { return {}; }
  void refreshVis() override {}
  void syncStartPanel() override {}
  void runConnect() override {}
  void fillWindowsList(bool) override {}
  void showExchangeLog(const QStringList&) override {}
  void hideExchangeLog() override {}
};

// The unit's structure lengths: transmitter configuration, commands and
// local network at bytes 0, 1, 2; the receiver's at bytes 8, 9, 10. The
// check passes with 28 or 29, 114, 14 (transmitter) and 24 or 25, 176, 14
// (receiver); each kind looks only at its own bytes.
TEST(ReadAllTexts, StructureCheckVerdicts) {
  const char* const txOk = "Контроль структур Tx = OK";
  const char* const txBad = "Контроль структур Tx = Ошибка";
  const char* const rxOk = "Контроль структур Rx = OK";
  const char* const rxBad = "Контроль структур Rx = Ошибка";
  struct Case {
    const char* name;
    bool tx, rx;
    std::vector<std::pair<int, int>> bytes;  // changes to the expected lengths
    const char* text;
    bool check;
  };
  const Case cases[] = {
      {"transmitter as expected", true, false, {}, txOk, true},
      {"transmitter configuration 29", true, false, {{0, 29}}, txOk, true},
      {"transmitter configuration 27", true, false, {{0, 27}}, txBad, false},
      {"transmitter commands 113", true, false, {{1, 113}}, txBad, false},
      {"transmitter local network 13", true, false, {{2, 13}}, txBad, false},
      {"transmitter, receiver bytes zero", true, false, {{8, 0}, {9, 0}, {10, 0}}, txOk, true},
      {"receiver as expected", false, true, {}, rxOk, true},
      {"receiver configuration 25", false, true, {{8, 25}}, rxOk, true},
      {"receiver configuration 23", false, true, {{8, 23}}, rxBad, false},
      {"receiver commands 175", false, true, {{9, 175}}, rxBad, false},
      {"receiver local network 15", false, true, {{10, 15}}, rxBad, false},
      {"receiver, transmitter bytes zero", false, true, {{0, 0}, {1, 0}, {2, 0}}, rxOk, true},
      {"kind unknown: the check stays as it was", false, false, {{1, 0}},
       "Неопределено : чтение структур Rx или Тх", true},
  };
  for (const Case& c : cases) {
    TStore store;
    store.BTX = c.tx;
    store.BRX = c.rx;
    store.FLAG_CHECK_STRUCT = true;
    ScriptedPrompt prompt;
    StatusPanels view;
    MainController ctl(store, prompt, QString());
    ctl.setView(&view);
    QByteArray reply(16, '\0');
    reply[0] = char(28);
    reply[1] = char(114);
    reply[2] = char(14);
    reply[8] = char(24);
    reply[9] = char(176);
    reply[10] = char(14);
    for (const auto& [at, value] : c.bytes) reply[at] = char(value);
    ctl.REFRESH_STRUCT(reply);
    EXPECT_EQ(view.status[1], QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(store.FLAG_CHECK_STRUCT, c.check) << c.name;
  }
}

}  // namespace
