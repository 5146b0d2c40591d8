/*
 * Connects the journal and main controllers through callbacks. The journal's port lets it queue
 * requests and drive the main window's panels and lamps; the main controller's hooks hand replies
 * and questions back to the journal. The callbacks hold plain pointers to both controllers, so
 * both must exist whenever one runs. Calls to the view are skipped while there is none.
 */
#include "app/journal_link.h"

#include "core/app_paths.h"
#include "app/main_controller.h"
#include "app/catalog_request.h"
#include "app/request_catalog.h"
#include "journal/journal_controller.h"

namespace {

// Prepares a descriptor from its catalogue entry.
void prepareFromCatalog(TReq_mb& d, const char* id, uint16_t addr, TEvent_Req handler) {
  if (const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id)))
    catalog::prepare(d, *e, QLatin1String(id), addr, e->count, std::move(handler));
}

}  // namespace

void attachJournal(MainController& m, JournalController& j) {
  MainController* mp = &m;
  JournalController* jp = &j;
  TJournalPort& p = j.port;

  p.queueEventBuf = [mp, jp](uint16_t addr) {
    prepareFromCatalog(mp->Req_rdEventBuf, "rdEventBuf", addr, [mp, jp](bool& repeat) {
      TLink_mb& link = mp->link();
      if (isRefusal(link)) {  // an exception code, no journal block
        if (mp->hooks.onRequestRefused) mp->hooks.onRequestRefused(QStringLiteral("rdEventBuf"));
        return;
      }
      // The length decides what the handler sees: an empty array for 0 or less, the received block
      // for 1 to 1024, and above that an array whose size alone has meaning, since its bytes are
      // not filled.
      const int n = link.BACK_LENGHT();
      QByteArray data;
      if (n > 0 && n <= 1024) {
        data.resize(n);
        link.BLOCKREADDATA(data.data(), n, 0);
      } else if (n > 1024) {
        data.resize(n);  // too long: the handler ignores it
      }
      const uint16_t begin = link.READ_REQ().BEG_ADRESS;
      // The data belongs to the address of the request just answered, so that address goes in with
      // it. The result becomes the descriptor's next start address, and repeat is passed by
      // reference for ONRDEVENT to set.
      mp->Req_rdEventBuf.Beg_adress = jp->ONRDEVENT(data, begin, repeat);
    });
    mp->Req_rdEventBuf.WRITE_REQUEST();
  };
  p.queueEventTail = [mp](uint16_t addr) {
    prepareFromCatalog(mp->Req_def, "wrEventTail", addr, [mp](bool& send) { mp->ONWRPARAM(send); });
    mp->queueWrite(mp->Req_def);
  };
  p.queueEventPage = [mp](uint16_t addr) {
    // A page queued here starts with a zero count, so errors counted earlier are not carried into
    // it.
    mp->store().CNT_ERR_EV = 0;
    prepareFromCatalog(mp->Req_rdEEPROM, "rdEvent", addr, [mp](bool& again) { mp->ONRDJKI(again); });
    mp->Req_rdEEPROM.WRITE_REQUEST();
  };
  // The ID must stay the same string that queueEventPage passes, or queued pages would no longer
  // be found.
  p.dropEventPages = [mp] { mp->dropQueued([](const TRequest_bus& r) { return r.ID == QLatin1String("rdEvent"); }); };
  p.mainStatus = [mp](int panel, const QString& t) {
    if (mp->view()) mp->view()->setStatusText(panel, t);
  };
  p.readLamp = [mp](int state) {
    if (mp->view()) mp->view()->setLamp(LinkLamp::Read, state);
  };
  p.linkAlive = [mp] {
    if (mp->view()) mp->view()->setLamp(LinkLamp::Link, 2);
    // This stands outside the view test so that the link state is recorded even without a window.
    mp->store().LINKED = true;
  };
  p.refreshVis = [mp] {
    if (mp->view()) mp->view()->refreshVis();
  };
  p.fillWindowsList = [mp](bool f) {
    if (mp->view()) mp->view()->fillWindowsList(f);
  };
  p.filesDir = [] { return AppPaths::filesDir(); };

  MainControllerHooks& h = m.hooks;
  h.onEventPage = [mp, jp](const QByteArray& page, bool& again) {
    const uint16_t begin = mp->link().READ_REQ().BEG_ADRESS;
    mp->Req_rdEEPROM.Beg_adress = jp->onOldPage(page, begin, again);
  };
  h.onEventReadFailed = [jp] { jp->onOldReadFailed(); };
  h.readEventV7Page = [jp](bool ethernet) { jp->idleRead(ethernet); };
  h.journalsReading = [jp] { return jp->readingJournalsV7(); };
  h.eventTailPayload = [jp](uint16_t addr) { return jp->eventTailPayload(addr); };
  h.onEventTailWritten = [mp, jp] {
    // The journal is told first and in every case; only the acknowledgement text depends on a
    // view.
    jp->onEventTailWritten();
    // Acknowledged in the parameter editor, as the unit's other writes are.
    if (mp->view())
      mp->view()->setWindowStatus(QStringLiteral("Tparam_form"), 1,
                                  QStringLiteral("Записана в ПРЦ установка хвоста событий"));
  };
}

// Clears the hooks that attachJournal sets and leaves others, such as onRequestRefused, in place.
// A hook added there needs its line here too, while the port is replaced whole and needs none.
void detachJournal(MainController& m, JournalController& j) {
  MainControllerHooks& h = m.hooks;
  h.onEventPage = nullptr;
  h.onEventReadFailed = nullptr;
  h.readEventV7Page = nullptr;
  h.journalsReading = nullptr;
  h.eventTailPayload = nullptr;
  h.onEventTailWritten = nullptr;
  j.port = TJournalPort{};
}
