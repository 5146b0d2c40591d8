#pragma once
// The read-all stage machine on a recording view with simple step
// implementations: the requests it asks for answered or failed by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <map>

#include "app/read_all.h"
#include "scripted_prompt.h"
#include "support/test_support.h"


namespace readalltest {

class RecordingReadAllView : public ReadAllView {
 public:
  std::map<int, QString> status;
  QStringList statusLog, labels;
  QList<int> percents;
  bool wait = false, progressShown = false;
  void setStatus(int panel, const QString& text) override {
    status[panel] = text;
    if (panel == 1) statusLog << text;
  }
  void setProgressLabel(const QString& text) override { labels << text; }
  void setProgress(int percent) override {
    percents << percent;
    progressShown = true;
  }
  void hideProgress() override { progressShown = false; }
  void setWaitCursor(bool on) override { wait = on; }
};

// Steps that record what they were asked and queue a "reply" which the
// test hands back to the machine as the reply handler would.
struct Rig {
  TStore store;
  ScriptedPrompt prompt;
  RecordingReadAllView view;
  ReadAllController ra{store, prompt};
  QStringList log;
  std::deque<QString> pending;  // requests "sent", answered by run()
  bool ethernet = true;
  bool packOk = true;
  QStringList packed;
  // The archive root; the saves make the read-all folder in it, packing
  // writes the archive beside it.
  QTemporaryDir tmp;
  QString files() const { return tmp.path() + QStringLiteral("/Files/"); }
  QString folder() const { return files() + QStringLiteral("7_2026_03_05__14_07_09_zarnik-tx_70/"); }
  // Lets the queued message boxes show.
  void settle() { zltest::waitFor([this] { return ra.messagesPending() == 0; }); }

  Rig(bool tx, int ver) {
    store.LINKED = true;
    store.BTX = tx;
    store.BRX = !tx;
    store.VER_PO = ver;
    ra.setView(&view);
    ReadAllSteps& s = ra.steps;
    auto send = [this](const char* id) {
      return [this, id] {
        log << QLatin1String(id);
        pending.push_back(QLatin1String(id));
        return true;
      };
    };
    auto did = [this](const char* what) { return [this, what] { log << QLatin1String(what); }; };
    auto saved = [this](const char* what) {
      return [this, what] {
        log << QLatin1String(what);
        QDir().mkpath(folder());
      };
    };
    s.readParamTx = send("rdParamTx");
    s.readParamRx = send("rdParamRx");
    s.readParamLn = send("rdParamLn");
    s.readParamTcp = send("rdParamTcp");
    s.readOldJournal = send("rdEvent");
    s.readJournalV7 = [this](int j, bool all) {
      log << QStringLiteral("ev7:%1:%2").arg(j).arg(all ? "all" : "new");
      if (all) pending.push_back(QStringLiteral("ev7"));
      return true;
    };
    s.showJournalsV7 = did("showV7");
    s.restartJournalV7 = [this] {
      log << QStringLiteral("restartV7");
      pending.push_back(QStringLiteral("ev7"));
      return true;
    };
    s.holdReads = [this] {
      log << QStringLiteral("hold");
      pending.clear();  // what was queued for the stage goes
    };
    s.readPix = [this] {
      log << QStringLiteral("rdPix");
      pending.push_back(QStringLiteral("rdPix"));
      return true;
    };
    s.saveParams = saved("saveParams");
    s.saveOldJournal = saved("saveEvent");
    s.saveJournalsV7 = saved("saveEventV7");
    s.savePix = saved("savePix");
    s.folderPath = [this] { return folder(); };
    s.pack = [this](const QString& zip, const QString& folder) {
      packed << zip << folder;
      if (packOk) {
        QFile f(zip);
        if (!f.open(QIODevice::WriteOnly)) return false;
      }
      return packOk;
    };
    s.removeFolder = [this](const QString& f) {
      log << QStringLiteral("remove");
      return QDir(f).removeRecursively();
    };
    s.fillWindowsList = did("fillTree");
    s.ethernetMode = [this] { return ethernet; };
  }

  // Answers the pending requests in order, as the reply handlers do.
  void run() {
    while (!pending.empty()) answerOne();
  }
  void answerOne() {
    {
      const QString id = pending.front();
      pending.pop_front();
      if (id.startsWith(QLatin1String("rdParam")))
        ra.paramRead(id);
      else if (id == QLatin1String("rdEvent"))
        ra.oldJournalRead();
      else if (id == QLatin1String("ev7"))
        ra.journalV7Read();
      else if (id == QLatin1String("rdPix"))
        ra.pixRead();
    }
  }
};

}  // namespace readalltest
