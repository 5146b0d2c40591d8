#pragma once
// The main window: connection controls and lamps, the unit's display, mode
// and clock, command lamps, measurements, the file tree, the action list with
// its menus and tool bar, the status bar and the start panel.
//
// The window holds no link of its own: what needs the link goes through the
// hooks below (all optional; an unset hook does nothing) and through the
// commands attached to the actions by name (actionList().setHandler).
// FormCreate() runs the start-up steps; call it after the hooks and
// handlers are in place. Destroying the window runs FormDestroy (settings
// written) once, when FormCreate ran.
#include <QColor>
#include <QFrame>
#include <QMainWindow>
#include <QPair>
#include <QTimer>
#include <functional>

#include "app/actions.h"
#include "app/app_settings.h"
#include "app/ui/action_list.h"
#include "core/shell.h"
#include "app/ui/zlp_led.h"

struct TStore;
class Prompt;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeView;
class StatusPanel;

// A panel of the start view that reacts to a click.
class TClickPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TClickPanel(QWidget* parent = nullptr) : QFrame(parent) {}
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class Tmain_form : public QMainWindow, public TShell {
  Q_OBJECT
 public:
  // Design values of the connection edits.
  static inline const QString kDesignTcpAddr = QStringLiteral("192.168.1.100");
  static inline const QString kDesignTcpPort = QStringLiteral("3000");

  struct Hooks {
    // Step 3: the serial ports present (FILLCOMBOPORTS with existing ports only).
    std::function<QStringList()> listPorts;
    // Step 4: bind the link's callbacks (ONEVENT_ERR, ONWRTICKET, EMPTYREQ,
    // FULLREQ) and set its polling period.
    std::function<void()> bindLink;
    // CONNECT, link part: set Mode_io from the marks of aEthernet and
    // aLinkModeAsync and install the port handlers. The window has already
    // shown gbTCP/gbCOM and set aEthernet's caption; aLink runs afterwards.
    std::function<void()> onConnectRequested;
    // Step 5, right after config.ini was read: lets command-line choices
    // override the stored ones before they are applied.
    std::function<void(AppSettings&)> adjustSettings;
    // Step 5: take the stored TCP address and port into the link.
    std::function<void(const QString& addr, const QString& port)> setLinkTcp;
    // The link's TCP address and port (copied back into the edits at start,
    // written to config.ini at the end). Unset: the values last given to
    // setLinkTcp.
    std::function<QPair<QString, QString>()> linkTcp;
    // Step 7: switch the link on (its polling starts).
    std::function<void()> startLink;
    // Step 7: the link is in TCP mode and its socket exists.
    std::function<bool()> linkTcpSocketExists;
    // Step 7: the link is in TCP mode and its last connect failed (it is
    // tried once more with the stored address).
    std::function<bool()> linkTcpFailed;
    // Step 5: the remembered serial port becomes the link's port name.
    std::function<void(const QString& port)> setLinkPort;
    // FILLWINDOWSLIST(flag): refill the file tree.
    std::function<void(bool)> fillWindowsList;
    // Rows of the old-format journal grid (enable rule of aFileSaveEvent).
    std::function<int()> oldJournalRows;
    // Any version-7 journal read from the unit holds an event.
    std::function<bool()> v7EventsPresent;
    // aExit / PanelExit: end the application. Unset: QCoreApplication::quit.
    std::function<void()> quitApplication;
    // A connection is open (or being brought back): the action refresh keeps
    // its period. Unset or false: the refresh runs only after a wake().
    std::function<bool()> linkActive;
  };

  Tmain_form(TStore& store, Prompt& prompt, QWidget* parent = nullptr);
  ~Tmain_form() override;

  Hooks hooks;

  // Settings file (default: AppPaths::configIniPath()).
  void setConfigPath(const QString& path) { configPath_ = path; }
  QString configPath() const { return configPath_; }

  // --- start-up and end
  void FormCreate();
  void FormDestroy();  // once; only after FormCreate ran
  void OPEN_INI();
  // False when the file could not be written (reported in a message box and
  // on standard error). Command-line choices still in force are not saved.
  bool CLOSE_INI();

  // --- views
  void REFRESH_VIS(bool ext);
  void CONNECT();
  // The start panel follows FLAG_MIN_VIEW (used after a link failure).
  void syncStartPanel();
  // Leaves the start view: FLAG_MIN_VIEW off, file tree refilled, start panel hidden.
  void leaveStartView();
  void PanelBrClick();
  void PanelXmlClick();
  void PanelExitClick();
  // The connection group of the start panel: shows the window's connection
  // choice, and its button connects with the choice made there.
  void syncStartLink();
  void StartLinkClick();
  // The connection group's choice of serial port or Ethernet: with the
  // connection switched off it changes the mode (the link's and the
  // remembered one) without connecting; while connected it is disabled, as
  // are the port and address fields.
  void LinkModeChange(int index);

  // --- actions
  ActionList& actionList() { return *actions_; }
  QAction* action(const QString& name) const override { return actions_->action(name); }
  // State the action rules look at, from the store and the action marks.
  ActionState actionState() const;
  // Periodic action refresh (also run every 250 ms while a connection is
  // open; without one, after wake()).
  void refreshActions();
  // Something may have changed the actions' state (user input, a command, a
  // status from the controller): refresh now and keep refreshing for one
  // period, then stop unless a connection is open.
  void wake();
  bool developerView() const;
  bool ethernetMode() const;

  // --- status bar: 0 "Действия", 1 "Результат", 2 "Сообщения"
  void setStatusText(int panel, const QString& text) override;
  QString statusText(int panel) const;

  // --- what the subsystems' windows know of this one
  QWidget* shellWindow() override { return this; }
  void setHandler(const QString& name, std::function<void()> handler) override {
    actions_->setHandler(name, std::move(handler));
  }
  void execute(const QString& name) override { actions_->execute(name); }
  QProgressBar* mainProgressBar() override { return ProgressBar1; }
  QTreeView* archiveTree() override { return TreeView1; }
  QMenu* archiveTreeMenu() override { return pmTree; }
  void setFillWindowsList(std::function<void(bool)> fill) override { hooks.fillWindowsList = std::move(fill); }
  bool journalsV7() const override;

  // --- display panel colour (bright green while the unit answers)
  void setDisplayColor(const QColor& c);
  QColor displayColor() const { return displayColor_; }

  TStore& store() { return store_; }
  Prompt& prompt() { return prompt_; }
  const AppSettings& settings() const { return settings_; }

  // --- controls, named as the window declares them
  QToolBar* ToolBar1 = nullptr;
  QLabel* lblProgress = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnCancelJob = nullptr;  // "Прервать": shown while a job that can be cancelled runs
  // A job began or ended: commands and "Прервать" follow at once.
  void jobChanged();
  QGroupBox* gbLamp = nullptr;
  TZlpLed* led_ser = nullptr;
  TZlpLed* led_link = nullptr;
  TZlpLed* led_read = nullptr;
  TZlpLed* led_write = nullptr;
  QGroupBox* gbTCP = nullptr;
  QLineEdit* edTcpAddr = nullptr;
  QLineEdit* edTcpPort = nullptr;
  QGroupBox* gbCOM = nullptr;
  QComboBox* cbPort = nullptr;
  QPushButton* btnLink = nullptr;
  QComboBox* cbLinkMode = nullptr;  // 0 serial port, 1 Ethernet (TCP)
  QGroupBox* cbSign = nullptr;
  TZlpLed* led_warn = nullptr;
  TZlpLed* led_alarm = nullptr;
  TZlpLed* led_kch = nullptr;
  TZlpLed* led_rele_pa = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* lblStr1 = nullptr;
  QLabel* lblStr2 = nullptr;
  QGroupBox* gbTree = nullptr;
  QTreeView* TreeView1 = nullptr;
  QMenu* pmTree = nullptr;
  QListWidget* lbListLink = nullptr;
  QGroupBox* GroupBox6 = nullptr;
  QLabel* lblDeviceHeader = nullptr;
  QLabel* lblVerPo = nullptr;
  QLabel* lblRegime = nullptr;
  QLabel* lblDataTime = nullptr;
  QToolButton* knSync = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  TZlpLed* led_pa[32] = {};  // led_pa1 ... led_pa32
  QGroupBox* gbIzm = nullptr;
  QLabel* lbl_U1 = nullptr;
  QLabel* lbl_I1 = nullptr;
  QLabel* lbl_I2 = nullptr;
  QToolButton* btnReadAll = nullptr;
  QToolButton* btnLoadAll = nullptr;
  QFrame* PanelHide = nullptr;
  TClickPanel* PanelBr = nullptr;
  TClickPanel* PanelXml = nullptr;
  TClickPanel* PanelExit = nullptr;
  QFrame* PanelNoLink = nullptr;
  QGroupBox* gbStartLink = nullptr;
  QComboBox* cbStartMode = nullptr;  // 0 serial port, 1 Ethernet (TCP)
  QComboBox* cbStartPort = nullptr;
  QLineEdit* edStartAddr = nullptr;
  QLineEdit* edStartPort = nullptr;
  QPushButton* btnStartLink = nullptr;

  // Sizes the display panel to the font of its lines and sets the window's
  // minimum size, at which every group is whole.
  void fitDisplayPanel();

  // Status text of panel 1 at start.
  static QString startStatusText();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // User input anywhere in the program wakes the action refresh.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildMenusAndToolBar();
  void buildCentral();
  void buildStartPanel();
  void buildStatusBar();
  void FormResize();
  void placeStartPanel();
  void updateMinimumSize();
  void showStartLinkMode(bool ethernet);
  void setLinkModeAsyncLook(bool checked);
  void showLinkMode();
  void syncLinkControls();
  void bindButton(QAbstractButton* b, QAction* a, bool followVisible);

  TStore& store_;
  Prompt& prompt_;
  ActionList* actions_ = nullptr;
  QTimer refreshTimer_{this};
  StatusPanel* panels_[3] = {};
  QString configPath_;
  AppSettings settings_;
  AppSettings settingsRead_;      // as config.ini had them
  AppSettings settingsAdjusted_;  // after the command-line choices
  QColor displayColor_;
  QString tcpAddr_, tcpPort_;  // the link's values while no link is plugged in
  bool created_ = false;
  bool destroyed_ = false;
  bool closing_ = false;
  bool modeOnly_ = false;  // CONNECT sets up the mode without connecting
};
