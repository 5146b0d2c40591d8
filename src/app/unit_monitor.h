#pragma once
// The monitor: the unit's context asked for at the idle pace and shown as it
// arrives (clock, display, lamps, version and kind), the structure check, the
// clock write and the out-of-service and developer-view commands.
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <functional>

#include "app/connection_session.h"
#include "app/main_view.h"
#include "app/unit_requests.h"
#include "core/prompt.h"
#include "core/store.h"

class UnitMonitor : public QObject {
  Q_OBJECT
 public:
  UnitMonitor(TStore& store, Prompt& prompt, const MainControllerHooks& hooks, ConnectionSession& session,
              UnitRequests& requests, QObject* parent = nullptr);

  void setView(MainView* view) { view_ = view; }

  // Time source of the clock write (the PC's local time unless replaced).
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
  QDateTime now() const { return now_(); }

  qint64 contextsReceived() const { return contexts_; }

  // The link's queue ran empty: a due read-all starts, the context is asked
  // for at the idle pace, the next journal block is queued.
  void EMPTYREQ();

  void aRead();
  void aLenStruct();
  void aReadParam();
  void aReadParamLn();
  void queueParamRead();
  void aWriteClock();
  void aVivod();
  void aExtend();

  // A context reply ("rdJKI") arrived.
  void routeContext(const QByteArray& reply);
  void showStoredContext();
  void REFRESH_STRUCT(const QByteArray& reply);

 private:
  void setStatus(int panel, const QString& text);

  TStore& store_;
  Prompt& prompt_;
  const MainControllerHooks& hooks_;
  ConnectionSession& session_;
  UnitRequests& requests_;
  MainView* view_ = nullptr;
  std::function<QDateTime()> now_;
  qint64 contexts_ = 0;
  QElapsedTimer contextClock_;  // started with the monitor
  qint64 nextContextMs_ = 0;    // the next context read may go at this time of contextClock_
};
