// The measurement controller: page reading through the real link against the
// simulated unit over TCP, the stop rules and rejected replies, saving and
// loading the sample files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <map>

#include "journal/pix_controller.h"
#include "link/link_mb.h"
#include "link/link_ports.h"
#include "link/request.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

class RecordingPixView : public PixView {
 public:
  std::map<int, QString> status, mainStatus;
  int progress = -1, progressMax = -1, tabShown = 0;
  bool progressVisible = false;
  QList<int> positions;
  void setStatus(int panel, const QString& text) override { status[panel] = text; }
  void setProgress(int position, int max) override {
    if (max > 0) {
      progressMax = max;
      progressVisible = true;
    }
    if (position <= progressMax) progress = position;
    positions << position;
  }
  void hideProgress() override {
    progress = 0;
    progressVisible = false;
  }
  void showPixTab() override { ++tabShown; }
  void setMainStatus(int panel, const QString& text) override { mainStatus[panel] = text; }
};

// The link and the measurement controller against one simulated unit over TCP.
class PixRig {
 public:
  explicit PixRig(int samples, bool badTail = false, const char* version = "7.0")
      : unit_(opts(samples, badTail, version)), server_(unit_), ports_(link_, QString()) {
    started_ = server_.startTcp(0);
    link_.Mode_io = TLink_mb::ioTcp;
    link_.TcpAddr = QStringLiteral("127.0.0.1");
    link_.TcpPort = QString::number(server_.port());
    link_.ModeByteAddress = 2;
    link_.ModeByteCount = 2;
    started_ = started_ && ports_.SETUP_COM(QString()) && ports_.CLIENT && ports_.CLIENT->isOpen();
    link_.OnEvent_Err = [this](bool&) { ++failures; };
    link_.SETTIMERPOLLING(5);
    link_.SET_LINK(true);
    store.VER_PO = 70;
    store.BTX = true;
    ctl = std::make_unique<PixController>(store, prompt, link_, req_);
    ctl->setView(&view);
    ctl->onReadEnded = [this] { ++ended; };
  }
  ~PixRig() {
    link_.SET_LINK(false);
    ctl.reset();
    server_.stop();
  }
  static SimOptions opts(int samples, bool badTail, const char* version) {
    SimOptions o;
    o.version = QLatin1String(version);
    o.framSamples = samples;
    o.framBadTail = badTail;
    o.eventIntervalMs = 0;
    return o;
  }
  bool started() const { return started_; }
  bool readAll(int ms = 20000) {
    const QString before = view.status[1];
    ctl->aReadPix();
    return zltest::waitFor([&] { return view.status[1].startsWith(QStringLiteral("Прочитано")); }, ms);
  }
  TLink_mb& link() { return link_; }
  SimServer& server() { return server_; }

  TStore store;
  ScriptedPrompt prompt;
  RecordingPixView view;
  std::unique_ptr<PixController> ctl;
  int failures = 0, ended = 0;

 private:
  SimUnit unit_;
  SimServer server_;
  TLink_mb link_;
  LinkPorts ports_;
  TReq_mb req_{&link_};
  bool started_ = false;
};

}  // namespace

TEST(PixRead, PagesUntilTheFirstEmptyOrBadSlot) {
  struct Case {
    int samples;
    bool badTail;
    int pagesAsked;  // pages requested (64 onward)
  };
  // 200 samples: pages 64..66 full, 67 holds 8 then an empty slot, 68 is all zeros.
  // 128 samples with a bad tail: 64, 65 full; 66 starts with the bad sample.
  // 0 samples: page 64 of zeros. 70 with a bad tail: 65 holds 6 good samples, so 66 is asked too.
  for (const Case& c : {Case{200, false, 5}, Case{128, true, 3}, Case{0, false, 1}, Case{70, true, 3}}) {
    PixRig rig(c.samples, c.badTail);
    ASSERT_TRUE(rig.started());
    int frames = rig.server().framesReceived();
    ASSERT_TRUE(rig.readAll()) << c.samples;
    EXPECT_EQ(rig.store.PIX.PIXLIST.size(), c.samples);
    EXPECT_EQ(rig.view.status[1], pixtext::read(c.samples));
    EXPECT_EQ(rig.server().framesReceived() - frames, c.pagesAsked) << c.samples;
    EXPECT_EQ(rig.ctl->model().rowCount(), c.samples);
    // The header and one line per sample; with none, the header alone (no
    // lines of an earlier read stay for the text export).
    EXPECT_EQ(rig.store.PIX.PIXSTRLST.size(), c.samples + 1);
    EXPECT_FALSE(rig.view.progressVisible);
    EXPECT_EQ(rig.view.progressMax, 127);
    EXPECT_EQ(rig.failures, 0);
    EXPECT_EQ(rig.ended, 0);  // neither read-all nor read-and-save
    for (int i = 1; i < c.samples; ++i)
      ASSERT_EQ(rig.store.PIX.PIXLIST[i].NUM.get(), rig.store.PIX.PIXLIST[0].NUM.get() + i);
  }
}

TEST(PixRead, SampleAreaImageAndReadAndSaveHook) {
  PixRig rig(100);
  ASSERT_TRUE(rig.started());
  rig.store.FLAG_SAVE_PIX = true;
  ASSERT_TRUE(rig.readAll());
  EXPECT_EQ(rig.ended, 1);
  EXPECT_EQ(rig.view.positions.mid(0, 3), (QList<int>{0, 1, 2}));
  // The pages read stand in the image at their place, samples as in the unit.
  const QByteArray& img = rig.store.PIX.BUF_PIX;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(pixCrcValid(reinterpret_cast<const uint8_t*>(img.constData()) + i * 16)) << i;
    ASSERT_EQ(std::memcmp(img.constData() + i * 16, &rig.store.PIX.PIXLIST[i], 15), 0) << i;
  }
}

TEST(PixRead, RejectedRepliesKeepTheList) {
  PixRig rig(0);
  ASSERT_TRUE(rig.started());
  TReq_mb req(&rig.link());
  PixController& c = *rig.ctl;
  rig.store.PIX.PIXLIST = {TPIX{}};
  struct Case {
    int page;
    QByteArray data;
    const char* text;
  };
  const Case cases[] = {
      {64, QByteArray(), "Нет данных измерений!"},
      {0x140, QByteArray(1024, '\1'), "Неправильный адрес измерений!"},
      {63, QByteArray(1024, '\1'), "Неправильная страница измерений!"},
      {192, QByteArray(1024, '\1'), "Неправильная страница измерений!"},
  };
  QStringList failed;
  c.onReadFailed = [&](const QString& why) { failed << why; };
  for (bool saving : {false, true}) {
    // A read run for saving ends on such a reply with the reason, instead of
    // waiting for a page that never comes.
    rig.store.FLAG_SAVE_PIX = saving;
    for (const Case& k : cases) {
      failed.clear();
      // The head request of the link is the page the reply answers.
      rig.link().SET_LINK(false);
      rig.link().CLEARREQ();
      SET_RD_REQ(req, 1, 89, uint16_t(k.page), 1024, QStringLiteral("rdPix"));
      req.WRITE_REQUEST();
      bool again = false;
      EXPECT_FALSE(c.onPixPage(k.data, again)) << k.text;
      EXPECT_FALSE(again);
      EXPECT_EQ(rig.view.status[1], QString::fromUtf8(k.text));
      EXPECT_EQ(rig.store.PIX.PIXLIST.size(), 1);
      ASSERT_EQ(failed.size(), saving ? 1 : 0) << k.text;
      if (saving) {
        EXPECT_TRUE(failed[0].contains(QString::fromUtf8(k.text))) << failed[0].toStdString();
      }
    }
  }
}

TEST(PixRead, UnitSilentAfterSomePagesReportsNoAnswer) {
  PixRig rig(300);
  ASSERT_TRUE(rig.started());
  SimFaults f;
  f.silence.count = 1000;
  int seen = 0;
  rig.link().OnEvent_Err = [&](bool&) { ++rig.failures; };
  rig.ctl->aReadPix();
  ASSERT_TRUE(zltest::waitFor([&] { return rig.store.PIX.COUNT_PIX >= 64; }, 10000));
  rig.server().setFaults(f);
  ASSERT_TRUE(zltest::waitFor([&] { return rig.failures > 0; }, 10000));
  seen = int(rig.store.PIX.PIXLIST.size());
  EXPECT_GE(seen, 64);
  EXPECT_LT(seen, 300);
  EXPECT_EQ(rig.ended, 0);
}

// ---------------------------------------------------------------- files through the controller

namespace {

struct ArchiveRig {
  QTemporaryDir dir;
  QString root() const { return dir.path() + QStringLiteral("/Files/"); }
  QStringList packed, removed;
  bool packOk = true;
  void attach(PixController& c) {
    c.archive.filesDir = [this] { return root(); };
    c.archive.folderName = [] { return QStringLiteral("77_2026_03_05__14_07_09_zarnik-tx_70/"); };
    c.archive.contextStamp = [] { return QStringLiteral("2026_03_05__14_00_00"); };
    c.archive.pack = [this](const QString& zip, const QString& folder) {
      packed << zip + QLatin1Char('|') + folder;
      if (!packOk) return false;
      QFile f(zip);
      return f.open(QIODevice::WriteOnly);
    };
    c.archive.removeFolder = [this](const QString& folder) {
      removed << folder;
      return QDir(folder).removeRecursively();
    };
  }
};

}  // namespace

TEST(PixFiles, SaveAloneIsPackedAndLoadBack) {
  PixRig rig(90);
  ASSERT_TRUE(rig.started());
  ASSERT_TRUE(rig.readAll());
  ArchiveRig ar;
  ar.attach(*rig.ctl);
  ASSERT_TRUE(rig.ctl->aFileSavePix());
  const QString folder = ar.root() + QStringLiteral("Izm_77_2026_03_05__14_07_09_zarnik-tx_70/");
  ASSERT_EQ(ar.packed.size(), 1);
  EXPECT_EQ(ar.packed[0], ar.root() + QStringLiteral("Izm_77_2026_03_05__14_07_09_zarnik-tx_70.zip|") + folder);
  EXPECT_EQ(rig.view.mainStatus[1], QStringLiteral("создан ZIP файл"));
  EXPECT_EQ(rig.view.status[0], QStringLiteral("Сохранён : ") + pixtext::shortDirName(folder));
  EXPECT_EQ(rig.view.status[1], QStringLiteral("izm_tx.br"));
  ASSERT_EQ(rig.prompt.messages.size(), 1);
  EXPECT_TRUE(rig.prompt.messages[0].startsWith(
      QStringLiteral("Окончена запись файла\rIzm_77_2026_03_05__14_07_09_zarnik-tx_70.zip\rв папку\r")));
  EXPECT_FALSE(QDir(folder).exists());

  // Read-all: files stay in the shared folder, nothing is packed.
  rig.store.FLAG_SAVE_ALL = true;
  ASSERT_TRUE(rig.ctl->aFileSavePix());
  const QString all = ar.root() + QStringLiteral("77_2026_03_05__14_07_09_zarnik-tx_70/");
  EXPECT_EQ(ar.packed.size(), 1);
  EXPECT_EQ(rig.view.mainStatus[1], QStringLiteral("Сохранены все файлы"));
  EXPECT_TRUE(QFile::exists(all + QStringLiteral("izm_tx.br")));
  EXPECT_TRUE(QFile::exists(all + QStringLiteral("izm_tx_2026_03_05__14_00_00.csv")));

  // Load-all takes the file from the unpacked folder and fills the list.
  PixRig fresh(0);
  fresh.store.BTX = true;
  fresh.store.FLAG_LOAD_ALL = true;
  fresh.ctl->loadAllFolder = [&] { return all; };
  ASSERT_TRUE(fresh.ctl->aFileLoadPix());
  ASSERT_EQ(fresh.store.PIX.PIXLISTREAD.size(), 90);
  EXPECT_EQ(std::memcmp(fresh.store.PIX.PIXLISTREAD.constData(), rig.store.PIX.PIXLIST.constData(), 90 * 16), 0);
  EXPECT_EQ(fresh.ctl->model().rowCount(), 90);
  EXPECT_EQ(fresh.view.status[1], QStringLiteral("izm_tx.br"));
  EXPECT_TRUE(QDir(all).exists());  // load-all deletes the folder itself

  // A corrupt file loads nothing and keeps what is shown.
  QFile f(all + QStringLiteral("izm_tx.br"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.resize(f.size() - 1);
  f.close();
  EXPECT_FALSE(fresh.ctl->aFileLoadPix());
  EXPECT_EQ(fresh.store.PIX.PIXLISTREAD.size(), 90);
  EXPECT_EQ(fresh.ctl->model().rowCount(), 90);
  EXPECT_EQ(fresh.view.status[0], QStringLiteral("Ошибка загрузки файла : izm_tx.br"));
}

TEST(PixFiles, SaveFailuresAndLoadRefusals) {
  PixRig rig(10);
  ASSERT_TRUE(rig.started());
  ASSERT_TRUE(rig.readAll());
  ArchiveRig ar;
  ar.attach(*rig.ctl);
  ar.packOk = false;
  ASSERT_TRUE(rig.ctl->aFileSavePix());
  EXPECT_EQ(rig.view.mainStatus[1], QStringLiteral("Ошибка ZIP файла"));
  EXPECT_TRUE(ar.removed.isEmpty());  // the folder stays when packing fails

  // A folder that cannot be made: nothing more happens.
  rig.ctl->archive.filesDir = [] { return QStringLiteral("/proc/zl-none/Files/"); };
  EXPECT_FALSE(rig.ctl->aFileSavePix());

  // An archive of parameters only holds no measurements: refused by its
  // name before anything is unpacked.
  QTemporaryDir d;
  rig.ctl->archive.chooseArchive = [&] { return d.filePath("Params_X.zip"); };
  EXPECT_FALSE(rig.ctl->aFileLoadPix());
  EXPECT_EQ(rig.prompt.messages.back(), QStringLiteral("Файл не содержит измерений"));
  // An archive that cannot be read: the message names it and the reason.
  QFile bad(d.filePath("Izm_bad.zip"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("no archive");
  bad.close();
  rig.ctl->archive.chooseArchive = [&] { return d.filePath("Izm_bad.zip"); };
  EXPECT_FALSE(rig.ctl->aFileLoadPix());
  EXPECT_EQ(rig.view.mainStatus[0], QStringLiteral("ошибка распаковки"));
  EXPECT_EQ(rig.prompt.messages.back(), QStringLiteral("Ошибка распаковки файла в окна ППО.\rАрхив ") +
                                            d.filePath("Izm_bad.zip") + QStringLiteral(" не распакован: Не ZIP архив"));
  EXPECT_EQ(QDir(d.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Izm_bad.zip"});
}

TEST(PixFind, ColumnsInOrder) {
  PixRig rig(0);
  QVector<TPIX> list(3);
  for (int i = 0; i < 3; ++i) {
    list[i].NUM.set(uint16_t(i));
    list[i].U_LF.set(uint16_t(100 + i));
    list[i].CP56.DAY = 1;
    list[i].CP56.MONTH = 1;
    list[i].CP56.YEAR = 26;
  }
  rig.ctl->REFRESHPIX(list);
  QList<int> rows;
  EXPECT_EQ(rig.ctl->find(QStringLiteral("1.02"), &rows), 1);  // U column
  EXPECT_EQ(rows, QList<int>{2});
  EXPECT_EQ(rig.view.status[1], QStringLiteral("Найдено 1 совпадений текста : 1.02"));
  EXPECT_EQ(rig.ctl->find(QStringLiteral("01\\26"), &rows), 3);  // date column after the values
  EXPECT_EQ(rig.ctl->find(QStringLiteral("zz"), &rows), 0);
  EXPECT_EQ(rig.view.status[1], QStringLiteral("Нет найдено совпадений текста : zz"));
}
