#pragma once
// The reply router: every reply of the request catalogue is handed to the
// subsystem that asked for it; the data of a write is taken from it when
// the write is queued (the clock's when it goes out); acknowledgements, refusals and requests the link gave
// up on are reported to it the same way.
#include <QObject>

#include "app/connection_session.h"
#include "app/main_view.h"
#include "app/unit_monitor.h"
#include "app/unit_requests.h"
#include "core/store.h"

class ReplyRouter : public QObject {
  Q_OBJECT
 public:
  ReplyRouter(TStore& store, const MainControllerHooks& hooks, ConnectionSession& session, UnitMonitor& monitor,
              UnitRequests& requests, QObject* parent = nullptr);

  void setView(MainView* view) { view_ = view; }

  // The link's handlers: a reply of a read, the data of a write, the
  // acknowledgement of a write, a request given up on.
  void ONRDJKI(bool& again);
  void ONWRPARAM(bool& send);
  void ONWRTICKET();
  void ONEVENT_ERR(bool& cancel);
  // A request of a connection that ended (or that found none): told to
  // whoever asked for it; nothing is retried.
  void requestEnded(const TRequest_bus& req, const QString& reason);
  // Queues the write prepared in d with the data its owner gives now: what
  // goes out is what was asked for when it was asked, to the session that
  // asked. "wrClock" takes its time when it goes out. False (nothing
  // queued, a log line) when the data is not there in full.
  bool queueWrite(TReq_mb& d);

 private:
  void setStatus(int panel, const QString& text);
  void setLamp(LinkLamp lamp, int state);
  // The data of write `id` of n bytes to begin, as its owner gives it now.
  QByteArray writePayload(const QString& id, int n, uint16_t begin) const;

  TStore& store_;
  const MainControllerHooks& hooks_;
  ConnectionSession& session_;
  UnitMonitor& monitor_;
  UnitRequests& requests_;
  MainView* view_ = nullptr;
};
