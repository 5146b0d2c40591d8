#include "cli/cli_exports.h"

#include <QFileInfo>

#include "app/journal_link.h"
#include "app/main_controller.h"
#include "core/store.h"
#include "journal/journal_controller.h"
#include "journal/journal_files.h"
#include "journal/pix_controller.h"
#include "journal/pix_list.h"

namespace cli {

namespace {

// The file of this unit and its folder (ending in "/").
struct Target {
  QString file, dir, name;
};
Target targetOf(const UnitRun& run) {
  Target t;
  t.file = fileForUnit(run.options.file, run.index);
  const QFileInfo fi(t.file);
  t.dir = fi.absolutePath() + QLatin1Char('/');
  t.name = fi.fileName();
  return t;
}

// ====================================================================== measurements

// The measurement tab as far as the command line has one: the end of the
// read and its text, the page reached for the progress line.
class PixLine : public PixView {
 public:
  std::function<void(int page)> onPage;
  bool ended = false;
  QString text;
  void setStatus(int panel, const QString& t) override {
    if (panel == 1) text = t;
  }
  void setProgress(int position, int) override {
    if (onPage) onPage(position);
  }
  void hideProgress() override { ended = true; }
  void showPixTab() override {}
  void setMainStatus(int, const QString&) override {}
};

class PixExport : public UnitCommand {
 public:
  explicit PixExport(UnitRun& run) : run_(run) {}

  bool install() override {
    MainController& m = run_.main;
    pix_ = std::make_unique<PixController>(run_.store, run_.prompt, m.link(), m.Req_rdPix);
    pix_->setView(&view_);
    // Pages come through the window's reply dispatch, as in the window.
    pix_->dispatch = [&m](bool& again) { m.ONRDJKI(again); };
    m.hooks.onPixPage = [this](const QByteArray& page, bool& again) { return pix_->onPixPage(page, again); };
    view_.onPage = [this](int page) {
      const int p = 30 + page * 60 / (PAGES_PIX - 1);
      if (reading_ && p != lastPercent_) run_.setStage(QStringLiteral("measurements"), lastPercent_ = p);
    };
    return true;
  }

  void begin() override {
    run_.setStage(QStringLiteral("measurements"), lastPercent_ = 30);
    if (run_.store.VER_PO < 70)
      return run_.fail(ExitUnit, QStringLiteral("units below version 7.0 keep no measurement samples"));
    reading_ = true;
    pix_->aReadPix();
  }

  void step() override {
    if (!view_.ended) return;
    reading_ = false;
    // A page of another address or outside the sample area ends the read
    // without samples: the unit's answer is not trusted.
    if (view_.text.startsWith(QStringLiteral("Неправильн")))
      return run_.fail(ExitUnit, QStringLiteral("the unit answered: %1").arg(view_.text));
    run_.setStage(QStringLiteral("file"), 95);
    const TStore& s = run_.store;
    const Target t = targetOf(run_);
    const int samples = int(s.PIX.PIXLIST.size());
    // The window's text export, of the samples the window would list.
    if (!WRITETEXTPIX(t.dir, t.name, s.VER_PO, pix::kExportCaption, s.BRX, s.BTX,
                      samples ? s.PIX.PIXSTRLST : QStringList()))
      return run_.fail(ExitUsage, QStringLiteral("cannot write %1").arg(t.file));
    run_.describe();
    run_.result.json.insert(QStringLiteral("samples"), samples);
    run_.result.json.insert(QStringLiteral("file"), t.file);
    run_.result.text += QStringLiteral("samples:    %1\nwritten:    %2\n").arg(samples).arg(t.file);
    run_.result.message = QStringLiteral("%1 samples -> %2").arg(samples).arg(t.file);
    run_.succeed();
  }

  void detach() override { run_.main.hooks.onPixPage = nullptr; }

 private:
  UnitRun& run_;
  PixLine view_;
  std::unique_ptr<PixController> pix_;
  bool reading_ = false;
  int lastPercent_ = -1;
};

// ====================================================================== new events

// The three version-7 journals read as the window reads "Новые" (new)
// events: the unit is told to deliver what it has not delivered before, and
// each journal is read until the unit's empty block closes it. The journal
// is changed between blocks only, at an empty answer, so that no block is
// taken for another journal's.
class JournalNew : public UnitCommand {
 public:
  explicit JournalNew(UnitRun& run) : run_(run) {}

  bool install() override {
    journal_ = std::make_unique<JournalController>(run_.store, run_.prompt);
    attachJournal(run_.main, *journal_);
    auto alive = journal_->port.linkAlive;
    // Called at the end of every journal block answer.
    journal_->port.linkAlive = [this, alive] {
      if (alive) alive();
      blockAnswered();
    };
    return true;
  }

  void begin() override {
    run_.setStage(QStringLiteral("journal"), 30);
    if (run_.store.VER_PO < 70)
      return run_.fail(ExitUsage, QStringLiteral("units below version 7.0 keep one ring of events without a read "
                                                 "pointer: --new does not apply (use --all)"));
    if (!run_.result.unit.tcp)
      return run_.fail(ExitUnit, QStringLiteral("version-7 units deliver their new events over Ethernet only "
                                                "(use --tcp, or --all on a serial line)"));
    active_ = true;
  }

  void step() override {
    if (!finished_) return;
    TStore& s = run_.store;
    // The lines of each journal, as the window shows it.
    int events = 0;
    QJsonObject perJournal;
    for (int p = 0; p < MAX_PAGE_EV; ++p) {
      journal_->setEvPage(p);
      journal_->REFRESHEVENTSLIST(false);
      events += int(s.JOURNAL.EVENTS[p].size());
      perJournal.insert(QString::number(p), int(s.JOURNAL.EVENTS[p].size()));
    }
    const Target t = targetOf(run_);
    if (!WRITETEXTEVENTS_V7(t.dir, t.name, s.JOURNAL, s.VER_PO, journalExportCaption(), journal_->now()))
      return run_.fail(ExitUsage, QStringLiteral("cannot write %1").arg(t.file));
    run_.describe();
    run_.result.json.insert(QStringLiteral("events"), events);
    run_.result.json.insert(QStringLiteral("journals"), perJournal);
    run_.result.json.insert(QStringLiteral("file"), t.file);
    run_.result.text += QStringLiteral("new events: %1 (journals: %2, %3, %4)\nwritten:    %5\n")
                            .arg(events)
                            .arg(s.JOURNAL.EVENTS[0].size())
                            .arg(s.JOURNAL.EVENTS[1].size())
                            .arg(s.JOURNAL.EVENTS[2].size())
                            .arg(t.file);
    run_.result.message = QStringLiteral("%1 new events -> %2").arg(events).arg(t.file);
    run_.succeed();
  }

  void detach() override {
    if (journal_) detachJournal(run_.main, *journal_);
  }

 private:
  void blockAnswered() {
    if (!active_ || finished_) return;
    // A journal's read is closed by an empty answer (none in progress, and
    // the answer was not a full block that is followed at once by the next).
    const bool closed = run_.store.JOURNAL.LENGTH_EVENT_DATA == 0 && journal_->rgEvPageEnabled;
    if (!closed) return;
    if (page_ + 1 >= MAX_PAGE_EV) {
      finished_ = true;
      return;
    }
    ++page_;
    run_.setStage(QStringLiteral("journal %1 of 3").arg(page_ + 1), 30 + 20 * page_);
    journal_->setEvPage(page_);
    journal_->rgBufEv = 0;
    journal_->aWriteTailEvent();  // "Новые": what the unit has not delivered before
  }

  UnitRun& run_;
  std::unique_ptr<JournalController> journal_;
  bool active_ = false, finished_ = false;
  int page_ = -1;
};

}  // namespace

std::unique_ptr<UnitCommand> makePixExport(UnitRun& run) { return std::make_unique<PixExport>(run); }
std::unique_ptr<UnitCommand> makeJournalNewExport(UnitRun& run) { return std::make_unique<JournalNew>(run); }

}  // namespace cli
