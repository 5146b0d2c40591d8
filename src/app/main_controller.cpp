#include "app/main_controller.h"
#include "core/queued_prompt.h"

MainController::MainController(TStore& store, Prompt& prompt, const QString& serialIniPath, QObject* parent)
    : QObject(parent),
      store_(store),
      session_(store, prompt, hooks, serialIniPath),
      requests_(session_.link()),
      monitor_(store, prompt, hooks, session_, requests_),
      router_(store, hooks, session_, monitor_, requests_) {
  connect(&session_, &ConnectionSession::sessionStarted, this, &MainController::sessionStarted);
  connect(&session_, &ConnectionSession::linkDown, this, &MainController::linkDown);
  connect(&session_, &ConnectionSession::linkLost, this, &MainController::linkLost);
  connect(&session_, &ConnectionSession::sessionResumed, this, &MainController::sessionResumed);
}

// The link lets go of every handler before the parts they call are gone.
MainController::~MainController() {
  session_.detach();
  view_ = nullptr;
}

void MainController::setView(MainView* view) {
  view_ = view;
  session_.setView(view);
  monitor_.setView(view);
  router_.setView(view);
}

void MainController::bindLink() {
  TLink_mb& link = session_.link();
  link.OnEvent_Err = [this](bool& cancel) { router_.ONEVENT_ERR(cancel); };
  link.OnTicket = [this](TLink_mb*) { router_.ONWRTICKET(); };
  link.OnEmptyReq = [this](TLink_mb*) { monitor_.EMPTYREQ(); };
  link.OnFullReq = [](TLink_mb*) {};
  link.onRequestEnded = [this](const TRequest_bus& r, const QString& reason) { router_.requestEnded(r, reason); };
  // Rounds queued while the queue runs dry are the idle polling, except while
  // a read-all or a journal read takes its blocks through them.
  link.isIdlePolling = [this] {
    // While the engineer is asked something, nothing goes faster than the idle pace.
    if (prompt::answersAwaited() > 0) return true;
    return !store_.FLAG_SAVE_ALL && !store_.FLAG_SAVE_EVENT_V7 && !(hooks.journalsReading && hooks.journalsReading());
  };
  // The unit did not keep up with the fast exchange: the status tells that
  // the connection now runs on the polling ticks.
  link.onPaceFallback = [this](TLink_mb*) {
    if (view_) view_->setStatusText(0, TLink_mb::kPaceFallbackText);
  };
  session_.applyPollingPeriod();
}
