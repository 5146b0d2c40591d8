#pragma once
// Joins the main window and its controller: the window's start-up hooks and
// the commands of its actions go to the controller; the controller's view
// calls land on the window's widgets (status panels, lamps, labels, display
// panel, exchange log list, action marks and captions).
//
// The command-line choices of the connection are applied here, while the
// window reads its settings:
//   --tcp HOST:PORT  Ethernet mode, the address and port in the link and in
//                    edTcpAddr/edTcpPort (so every reconnect reaches them);
//   --port DEVICE    serial mode with DEVICE, added to cbPort when the port
//                    scan did not list it (pseudo-terminals are not listed).
#include <QObject>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "app/app_options.h"
#include "app/app_settings.h"
#include "app/main_controller.h"

class Tmain_form;

class MainBinding : public QObject, public MainView {
  Q_OBJECT
 public:
  // Installs the hooks and action handlers and becomes the controller's view.
  MainBinding(Tmain_form& form, MainController& controller, const StartOptions& options = {},
              QObject* parent = nullptr);
  ~MainBinding() override;

  // The serial ports the window lists (default: the ports present).
  std::function<QStringList()> portScan;

  // ---- MainView
  bool actionChecked(const QString& action) const override;
  void setActionChecked(const QString& action, bool on) override;
  void setActionLook(const QString& action, const QString& caption, const QString& hint,
                     const QString& iconKey = QString()) override;
  QString tcpAddrText() const override;
  QString tcpPortText() const override;
  QString portText() const override;
  void setStatusText(int panel, const QString& text) override;
  QString statusText(int panel) const override;
  void setWindowStatus(const QString& window, int panel, const QString& text) override;
  void windowMade(const QString& window) override;
  void setLamp(LinkLamp lamp, int state) override;
  void setDisplayTone(DisplayTone tone) override;
  void applyContext(const monitor::ContextView& v) override;
  monitor::WindowFacts windowFacts() const override;
  void refreshVis() override;
  void syncStartPanel() override;
  void runConnect() override;
  void fillWindowsList(bool flag) override;
  void showExchangeLog(const QStringList& lines) override;
  void hideExchangeLog() override;
  // The last text said to a panel of another window (empty when none).
  QString windowStatus(const QString& window, int panel) const { return windowStatus_.value(window).value(panel); }

 private:
  QStringList listPorts() const;
  void applyOptions(AppSettings& s);

  QPointer<Tmain_form> form_;
  MainController& ctl_;
  StartOptions options_;
  // The last text said to each panel of another window, for a window made
  // after it was said.
  QHash<QString, QMap<int, QString>> windowStatus_;
};
