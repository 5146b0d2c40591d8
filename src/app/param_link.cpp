/*
 * Builds the port through which the parameter controller sends requests and reaches the main
 * controller. A request id is looked up in the catalogue, its count is computed from the store,
 * and the chosen descriptor is filled before it is queued. Results come back through the hooks
 * that the port's attach call installs. The port's functions keep a plain pointer to the main
 * controller, which must outlive them.
 */
#include "app/param_link.h"

#include <QPointer>

#include "app/context_display.h"
#include "app/main_controller.h"
#include "app/catalog_request.h"
#include "app/request_catalog.h"

namespace {

// Returns a reference because the caller fills and queues the main controller's own descriptor;
// Req_def also serves any value without a case.
TReq_mb& descriptorOf(MainController& m, catalog::Descriptor d) {
  switch (d) {
    case catalog::Descriptor::Req_rdEEPROM: return m.Req_rdEEPROM;
    case catalog::Descriptor::Req_wrEEPROM: return m.Req_wrEEPROM;
    case catalog::Descriptor::Req_rdEventBuf: return m.Req_rdEventBuf;
    case catalog::Descriptor::Req_rdPix: return m.Req_rdPix;
    case catalog::Descriptor::Req_def: break;
  }
  return m.Req_def;
}

void attach(MainController& main, ParamController* c) {
  MainControllerHooks& h = main.hooks;
  // These hooks hold a bare pointer, so null must be attached before the controller is destroyed.
  // onNoAnswer and onRequestEnded stay installed and rely on their QPointer instead.
  if (!c) {
    h.onParamRead = nullptr;
    h.paramPayload = nullptr;
    h.onParamWritten = nullptr;
    h.onParamWriteRefused = nullptr;
    h.onParamReadFailed = nullptr;
    h.refillParamEditor = nullptr;
    h.setParamKindPages = nullptr;
    h.setPkdPageEnabled = nullptr;
    h.channelFacts = nullptr;
    return;
  }
  h.onParamRead = [c](const QString& id, const QByteArray& d) { c->onParamRead(id, d); };
  h.paramPayload = [c](const QString& id, int n) { return c->paramPayload(id, n); };
  h.onParamWritten = [c](const QString& id) { c->onParamWritten(id); };
  h.onParamWriteRefused = [c](const QString& id) { c->onParamWriteRefused(id); };
  h.onParamReadFailed = [c](const QString& id) { c->onParamReadFailed(id); };
  // A parameter write left unanswered (after those who were there first).
  QPointer<ParamController> qc(c);
  // The capture copies the earlier handler before the assignment replaces it, so both run, the
  // earlier one first.
  h.onNoAnswer = [qc, before = h.onNoAnswer](const QString& id) {
    if (before) before(id);
    if (qc && id.startsWith(QLatin1String("wrParam"))) qc->onParamWriteFailed(id);
  };
  h.onRequestEnded = [qc, before = h.onRequestEnded](const QString& id, const QString& reason) {
    if (before) before(id, reason);
    if (qc && (id.startsWith(QLatin1String("rdParam")) || id.startsWith(QLatin1String("wrParam"))))
      qc->onParamRequestEnded(id, reason);
  };
  h.refillParamEditor = [c] { c->refillParamEditor(); };
  h.setParamKindPages = [c](bool tx, bool rx) { c->setParamKindPages(tx, rx); };
  h.setPkdPageEnabled = [c](bool on) { c->setPkdPageEnabled(on); };
  TStore* store = &main.store();
  // Reads the store at each call, so the facts follow later parameter reads.
  h.channelFacts = [store] {
    const TParamStore& p = store->params;
    return monitor::channelFactsFrom(p.PARAMCONFTX, p.PARAMCONFTX_OLD, p.PARAMCONFRX);
  };
}

}  // namespace

TParamPort paramPort(MainController& main) {
  MainController* m = &main;
  TParamPort p;
  p.requestCount = [m](const QString& id) -> std::optional<int> {
    const catalog::CatalogEntry* e = catalog::findRequest(id);
    return e ? catalog::requestCount(*e, m->store()) : std::nullopt;
  };
  p.queue = [m](const QString& id) {
    const catalog::CatalogEntry* e = catalog::findRequest(id);
    const std::optional<int> n = e ? catalog::requestCount(*e, m->store()) : std::nullopt;
    // An unknown id or a count that can't be determined queues nothing and returns false.
    if (!n) return false;
    TReq_mb& d = descriptorOf(*m, e->descriptor);
    if (e->direction == catalog::Direction::Write) {
      catalog::prepare(d, *e, id, e->address, uint16_t(*n), [m](bool& send) { m->ONWRPARAM(send); });
      // A write reports queueWrite's own result, while a read below returns true once
      // WRITE_REQUEST has been called.
      return m->queueWrite(d);
    }
    catalog::prepare(d, *e, id, e->address, uint16_t(*n), [m](bool& again) { m->ONRDJKI(again); });
    d.WRITE_REQUEST();
    return true;
  };
  p.mainStatus = [m](int panel, const QString& text) {
    // Without a view the text is dropped.
    if (m->view()) m->view()->setStatusText(panel, text);
  };
  p.aVivod = [m] { m->aVivod(); };
  p.session = [m] { return m->link().session(); };
  p.attach = [m](ParamController* c) { attach(*m, c); };
  return p;
}
