#pragma once
// What a unit run of zarnik-cli gives the controllers in place of the
// window: a prompt that asks nothing and a view that keeps what it is shown.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/main_controller.h"
#include "cli/cli_options.h"
#include "core/prompt.h"

namespace cli {

// Nothing is ever asked: questions are declined, dialogs cancelled, and
// messages kept for the failure text.
class SilentPrompt : public Prompt {
 public:
  QStringList messages;
  // read-all accepts its save offer and answers the serial-number box.
  std::function<bool(const QString& text)> answer;
  std::function<TextAnswer(const QString& label, const QString& defaultText)> input;
  void message(const QString& text, const QString&) override { messages << text; }
  bool question(const QString& text, const QString&) override { return answer && answer(text); }
  TextAnswer inputText(const QString&, const QString& label, const QString& d) override {
    return input ? input(label, d) : TextAnswer{false, d};
  }
  PasswordAnswer password(const QString& userName) override {
    return passwordAnswer ? passwordAnswer(userName) : PasswordAnswer{false, userName, userName};
  }
  std::function<PasswordAnswer(const QString&)> passwordAnswer;
  void about(const QString&) override {}
  TextAnswer offline(const QString& caption) override { return {false, caption}; }
  QString openFile(const QString&, const QString&, const QString&) override { return {}; }
  QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
};

// The window as far as the command line has one: action marks, the
// connection controls (fixed to the unit's address), status panels and the
// last context shown. The transport mark stays as the user chose it: a
// firmware that prefers the other transport only reconnects the same one.
class CliView : public MainView {
 public:
  CliView(MainController& ctl, const UnitAddress& u) : ctl_(ctl), unit_(u) {
    marks_[QStringLiteral("aEthernet")] = u.tcp;
  }
  bool actionChecked(const QString& a) const override { return marks_.value(a, false); }
  void setActionChecked(const QString& a, bool on) override {
    if (a != QLatin1String("aEthernet")) marks_[a] = on;
  }
  void setActionLook(const QString&, const QString&, const QString&, const QString&) override {}
  QString tcpAddrText() const override { return unit_.host; }
  QString tcpPortText() const override { return QString::number(unit_.port); }
  QString portText() const override { return unit_.device; }
  void setStatusText(int panel, const QString& text) override {
    if (panel >= 0 && panel < 3) status_[panel] = text;
  }
  QString statusText(int panel) const override { return panel >= 0 && panel < 3 ? status_[panel] : QString(); }
  void setWindowStatus(const QString&, int, const QString&) override {}
  void setLamp(LinkLamp, int) override {}
  void setDisplayTone(DisplayTone) override {}
  void applyContext(const monitor::ContextView& v) override {
    if (!v.contextShown) return;
    if (v.lblRegime) regime = *v.lblRegime;
    if (v.lblDataTime) clock = *v.lblDataTime;
    if (v.lblDeviceHeader) header = *v.lblDeviceHeader;
    if (v.lblVerPo) verPo = *v.lblVerPo;
  }
  monitor::WindowFacts windowFacts() const override { return {}; }
  void refreshVis() override {}
  void syncStartPanel() override {}
  void runConnect() override {
    ctl_.connectLinkPart();
    ctl_.aLinkExecute();
  }
  void fillWindowsList(bool) override {}
  void showExchangeLog(const QStringList&) override {}
  void hideExchangeLog() override {}

  QString regime, clock, header, verPo;

 private:
  MainController& ctl_;
  UnitAddress unit_;
  QHash<QString, bool> marks_;
  QString status_[3];
};

}  // namespace cli
