#pragma once
// The reply router: every reply of the request catalogue is handed to the
// subsystem that asked for it; the data of writes is fetched from it when
// the write goes out; acknowledgements, refusals and requests the link gave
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

 private:
  void setStatus(int panel, const QString& text);
  void setLamp(LinkLamp lamp, int state);

  TStore& store_;
  const MainControllerHooks& hooks_;
  ConnectionSession& session_;
  UnitMonitor& monitor_;
  UnitRequests& requests_;
  MainView* view_ = nullptr;
};
