#pragma once
// What the main controller's parts share: the window they drive (MainView),
// the hooks into windows and sequences built elsewhere, and the lamp and
// display values.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "app/context_display.h"
#include "link/link_mb.h"

// The lamps of the group "Связь".
enum class LinkLamp { Ser, Link, Read, Write };

// Colour of the display panel Panel1: bright green RGB(0, 255, 0) while the
// unit answers, dark green RGB(0, 128, 0) after an unanswered request.
enum class DisplayTone { Bright, Dark };

// What the controller needs from the main window.
class MainView {
 public:
  virtual ~MainView() = default;

  // Action marks, captions, hints and icons (icon keys of ActionList::iconFor;
  // an empty key leaves the icon).
  virtual bool actionChecked(const QString& action) const = 0;
  virtual void setActionChecked(const QString& action, bool on) = 0;
  virtual void setActionLook(const QString& action, const QString& caption, const QString& hint,
                             const QString& iconKey = QString()) = 0;

  // Connection controls.
  virtual QString tcpAddrText() const = 0;  // edTcpAddr
  virtual QString tcpPortText() const = 0;  // edTcpPort
  virtual QString portText() const = 0;     // cbPort

  // Status bar panels 0..2.
  virtual void setStatusText(int panel, const QString& text) = 0;
  virtual QString statusText(int panel) const = 0;
  // Status panel of another window ("Ttest_form", "Tcalibr_form", ...).
  virtual void setWindowStatus(const QString& window, int panel, const QString& text) = 0;
  // A window made late ("Ttest_form", ...) is told what was said to it
  // before it existed.
  virtual void windowMade(const QString& window) { (void)window; }

  // Lamps (TLED_SOST values) and the display panel.
  virtual void setLamp(LinkLamp lamp, int state) = 0;
  virtual void setDisplayTone(DisplayTone tone) = 0;
  // Labels, lamps and display lines of a decoded context (without the
  // follow-up steps: version reaction, tree refill, REFRESH_VIS, editor pages).
  virtual void applyContext(const monitor::ContextView& v) = 0;
  // Window state the context display looks at.
  virtual monitor::WindowFacts windowFacts() const = 0;

  // REFRESH_VIS with the developer-view flag; the start panel follows
  // FLAG_MIN_VIEW; CONNECT (window part, then the link part and aLink);
  // FILLWINDOWSLIST.
  virtual void refreshVis() = 0;
  virtual void syncStartPanel() = 0;
  virtual void runConnect() = 0;
  virtual void fillWindowsList(bool flag) = 0;

  // The exchange log list lbListLink: loaded and shown, or shrunk and hidden.
  virtual void showExchangeLog(const QStringList& lines) = 0;
  virtual void hideExchangeLog() = 0;
};

// Work of windows and sequences built elsewhere. Every hook is optional.
struct MainControllerHooks {
  // --- parameters (reply of "rdParamTx", "rdParamRx", "rdParamLn", "rdParamTcp"):
  // store the records, show them, result text, progress, read-all step.
  std::function<void(const QString& id, const QByteArray& data)> onParamRead;
  // Block for "wrParamTx", "wrParamRx", "wrParamLn", "wrParamTcp" (count bytes).
  std::function<QByteArray(const QString& id, int count)> paramPayload;
  // Acknowledged parameter write ("wrParam*").
  std::function<void(const QString& id)> onParamWritten;
  // The unit refused a parameter write ("wrParam…"): nothing was written.
  std::function<void(const QString& id)> onParamWriteRefused;
  // Without a unit, aExtend refills the editor from the records in memory.
  std::function<void()> refillParamEditor;
  // The two transmitter pages / the two receiver pages of the editor.
  std::function<void(bool txEnabled, bool rxEnabled)> setParamKindPages;
  // The editor page "Парам. ПКД" follows the Ethernet mode.
  std::function<void(bool enabled)> setPkdPageEnabled;
  // Channel facts of the parameter records in memory (measurement labels).
  std::function<monitor::ChannelFacts()> channelFacts;

  // --- old-format journal ("rdEvent"): store the page and set `again` with
  // the next page while pages remain; the fifth unanswered page ends the read.
  std::function<void(const QByteArray& page, bool& again)> onEventPage;
  std::function<void()> onEventReadFailed;
  // --- version-7 journal: queue the next journal block (the handler of
  // aReadEvent_v7) in Ethernet mode, and on any line while a read of the
  // three journals runs; called each time the queue runs empty.
  std::function<void(bool ethernet)> readEventV7Page;
  // Whether a read of the three version-7 journals is running (its blocks
  // then go as fast as the line allows, not at the idle polling's pace).
  std::function<bool()> journalsReading;
  // "wrEventTail": the source selection byte; its acknowledgement.
  std::function<QByteArray(uint16_t addr)> eventTailPayload;
  std::function<void()> onEventTailWritten;

  // --- measurements ("rdPix"): store the page, set `again` with the next
  // page; false when a malformed page stopped the reading.
  std::function<bool(const QByteArray& page, bool& again)> onPixPage;

  // --- test and calibration dialogues: answers and command payloads.
  std::function<void(uint8_t answer)> onTestAnswer;
  std::function<void(uint8_t answer)> onCalibrAnswer;
  std::function<QByteArray()> testCommand;    // "wrTest": kind, action
  std::function<QByteArray()> calibrCommand;  // "wrCalibr": value (16 bits), action
  // A request the link gave up on (no valid answer), by identifier; called
  // after the main window's own no-answer reaction.
  std::function<void(const QString& id)> onNoAnswer;
  // A request that never got its answer because the connection it was
  // queued on ended (or there was none): it was not sent, or its reply is
  // not taken. Nothing of it goes out on a later connection.
  std::function<void(const QString& id, const QString& reason)> onRequestEnded;

  // --- read-all sequence: the one-second save offer after a structure
  // read, and aReadAll when the accepted offer comes due.
  std::function<void()> startSaveOffer;
  std::function<void()> readAll;
  // A request stayed unanswered after the link's resends (an old-journal
  // page only once its retries are used up).
  // A parameter read that got no answer after the link's resends.
  std::function<void(const QString& id)> onParamReadFailed;
  std::function<void(const QString& id)> onRequestFailed;
  // The unit refused a request (a reply with bit 7 of its function byte
  // set); such a reply is not decoded as data.
  std::function<void(const QString& id)> onRequestRefused;
};

// The reply now in the link is a refusal: the unit answered with the
// request's function code OR 0x80 (it does not know the request or will
// not serve it). The link passes such replies on as they are.
inline bool isRefusal(const TLink_mb& link) { return (link.BACK_CODE_FUNC() & 0x80) != 0; }
