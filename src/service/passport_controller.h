#pragma once
// Command logic of the passport window (Tid_form): fill and take the
// fields, the mandatory-field check, the defaults for a connected unit, the
// passport file, and the per-field histories. No widgets: the window is
// reached through PassportView.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/prompt.h"
#include "core/store.h"

// What the controller needs from the passport window.
class PassportView {
 public:
  virtual ~PassportView() = default;
  // Text of a field's combo box.
  virtual QString comboText(InfoField f) const = 0;
  // Sets the combo's text and adds it to the combo's history (STR_TO_CB).
  virtual void setComboText(InfoField f, const QString& text) = 0;
  // The items (history) of a combo.
  virtual QStringList comboItems(InfoField f) const = 0;
  virtual void setComboItems(InfoField f, const QStringList& items) = 0;
  // Device fields and their labels follow the link.
  virtual void setDeviceFieldsEnabled(bool on) = 0;
  // Status bar (simple text).
  virtual void setStatus(const QString& text) = 0;
};

class PassportController : public QObject {
  Q_OBJECT
 public:
  // filesDir: the archive root "Files/" (with the trailing slash).
  PassportController(TStore& store, Prompt& prompt, std::function<QString()> filesDir, QObject* parent = nullptr);

  void setView(PassportView* v) { view_ = v; }
  // The window made late: the last status said while it did not exist is
  // shown in it now (call once its status texts are listened to).
  void showPendingStatus();

  // INFO → window (fields and their histories; device fields by the link).
  void REFRESH_INFO();
  // Window → INFO (trimmed, cut to 254 bytes).
  void SET_INFO();
  // aClearInfo: empty the fields of INFO and refill the window.
  void aClearInfo();
  // Mandatory fields missing (tells so in a message box when they are).
  bool EMPTY_INFO();
  // Defaults for a connected unit: user, serial number (asked when empty),
  // maker, firmware version and variant from the main window's labels.
  void INFO_FROM_CONTEXT(const QString& verPoLabel, const QString& deviceHeaderLabel);

  // aSaveInfo: "Files/Info_id.br" from the window.
  bool FILESAVEINFO();
  // aLoadInfo: a passport file chosen in a dialog; with a folder and a base
  // name given (load-all) it is read from there. Returns whether it was loaded.
  bool FILELOADINFO(const QString& folder = QString(), const QString& name = QString());

  // Histories: read into the window when it is created, written when it closes.
  void loadHistories();
  void saveHistories();
  // Leaving a combo: its typed text joins its history (ADD_USER_NAME with no name).
  void comboLeft(InfoField f);

  // Called after a passport was loaded (FILELOADINFO): the window is refilled.
  std::function<void()> onLoaded;

 private:
  QString files() const;
  void setStatus(const QString& text);
  TStore& store_;
  Prompt& prompt_;
  std::function<QString()> filesDir_;
  PassportView* view_ = nullptr;
  QString pendingStatus_;  // said while there was no window
};
