// Configuration files end to end: the real main window, controller and
// configuration-file binding, against the simulated unit (an acknowledged
// parameter write leaves an XML file) and without a unit (the start panel's
// task-file path through the offline dialog).
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "app/main_controller.h"
#include "app/param_link.h"
#include "params/param_controller.h"
#include "app/request_catalog.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "params/config_xml.h"
#include "app/ui/config_file_binding.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

class FilePrompt : public ScriptedPrompt {
 public:
  std::deque<QString> files;
  QString openFile(const QString&, const QString&, const QString&) override { return next(); }
  QString saveFile(const QString&, const QString&, const QString&) override { return next(); }

 private:
  QString next() {
    if (files.empty()) return QString();
    const QString a = files.front();
    files.pop_front();
    return a;
  }
};

// The program's main window with its controller and the configuration files,
// optionally connected to a simulated unit over TCP.
class Program {
 public:
  explicit Program(SimUnit* unit = nullptr) {
    filesDir = dir.filePath("Files") + "/";
    QDir().mkpath(filesDir);
    if (unit) {
      server = std::make_unique<SimServer>(*unit);
      started = server->startTcp(0);
    }
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    ctl->setPollingPeriod(30);  // the program's own period
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dir.filePath("config.ini"));
    StartOptions o;
    if (server) {
      o.tcpSet = true;
      o.tcpHost = QStringLiteral("127.0.0.1");
      o.tcpPort = server->port();
    }
    binding = std::make_unique<MainBinding>(*form, *ctl, o);
    binding->portScan = [] { return QStringList(); };
    params = std::make_unique<ParamController>(store, prompt, paramPort(*ctl));
    params->install();
    files = installConfigFiles(*form, *ctl, store, prompt, params.get(), filesDir);
    form->FormCreate();
    form->show();
  }
  ~Program() {
    form.reset();
    files.reset();
    params.reset();
    binding.reset();
    ctl.reset();
    if (server) server->stop();
  }

  QStringList xmlFiles() const { return QDir(filesDir).entryList({"*.xml"}, QDir::Files); }

  QTemporaryDir dir;
  QString filesDir;
  TStore store;
  FilePrompt prompt;
  std::unique_ptr<SimServer> server;
  bool started = true;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<MainBinding> binding;
  std::unique_ptr<ParamController> params;
  std::unique_ptr<ConfigFileBinding> files;
};

QDomElement element(const QString& path, const QString& name) {
  QFile f(path);
  QDomDocument d;
  if (f.open(QIODevice::ReadOnly)) d.setContent(f.readAll());
  return d.documentElement().firstChildElement(name);
}

}  // namespace

TEST(ConfigFilesE2E, AcknowledgedParameterWriteLeavesTheXmlFile) {
  SimOptions so;
  so.kind = SimKind::Tx;
  so.version = QStringLiteral("7.0");
  so.eventIntervalMs = 0;
  SimUnit unit(so);
  Program p(&unit);
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(zltest::waitFor([&] { return p.store.LINKED && p.store.VER_PO == 70 && p.store.BTX; }, 10000));

  // The parameters arrive with the version change.
  const auto unitCommTx = [&] { return unit.hostRam(ADDR_PARAM_BLOCK + PARAM_BLOCK_COMM_OFFSET, 113); };
  ASSERT_TRUE(zltest::waitFor([&] {
    return std::memcmp(&p.store.params.PARAMCOMMTX, unitCommTx().constData(), sizeof(TPARAMCOMMTX)) == 0;
  }, 10000));
  EXPECT_TRUE(p.xmlFiles().isEmpty());

  // The engineer's edit: delay of command start 77, the passport names the unit.
  p.store.params.WRPARAMCOMMTX.DELAY_PA = 77;
  p.store.params.WRPARAMCONFTX.QUANTIN = 16;
  passport::setFieldText(p.store.PASSPORT.INFO, IF_DEVNUM, QStringLiteral("1234"));
  p.params->aWriteParam();

  ASSERT_TRUE(zltest::waitFor([&] { return !p.xmlFiles().isEmpty(); }, 10000));
  const QStringList found = p.xmlFiles();
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(found[0].startsWith(QStringLiteral("1234_"))) << found[0].toStdString();
  EXPECT_TRUE(found[0].endsWith(QStringLiteral("_zarnik-tx_70.xml"))) << found[0].toStdString();
  // The unit holds the written value, and so does the file.
  EXPECT_EQ(uint8_t(unit.hostRam(ADDR_PARAM_BLOCK + PARAM_BLOCK_COMM_OFFSET + 1, 1)[0]), 77);
  const QString xml = p.filesDir + found[0];
  EXPECT_EQ(element(xml, "ParamCommTx").attribute("Delay_PA"), QStringLiteral("77"));
  EXPECT_EQ(element(xml, "ParamConfTx").attribute("QuantIn"), QStringLiteral("16"));
  EXPECT_EQ(element(xml, "info").attribute("DevNum"), QStringLiteral("1234"));
  // The context of the unit as last polled: its version text.
  TConfigRecords back;
  ASSERT_TRUE(configxml::READXMLCFG(xml, back).ok);
  EXPECT_EQ(monitor::versionText(back.CONTEXT), monitor::versionText(p.store.CONTEXT));
  ASSERT_FALSE(p.prompt.messages.isEmpty());
  EXPECT_TRUE(p.prompt.messages.last().startsWith(QStringLiteral("Окончена запись файла\r") + found[0]));
}

TEST(ConfigFilesE2E, OfflineDialogLoadsTheTaskFileOfTheChosenVersion) {
  Program p;
  ASSERT_TRUE(p.store.FLAG_MIN_VIEW);
  // The task file of a fibre-optic receiver, 7.0, in the archive root.
  TConfigRecords task;
  const char ver[] = "R\xF5 7.0";  // as the unit sends it: Latin R, Cyrillic small ha in code page 1251
  std::memcpy(task.CONTEXT.VERSION, ver, sizeof ver - 1);
  task.PARAMCONFRX.OPTOCHAN = 1;
  task.PARAMCOMMRX.DELAY_ONPA = 12;
  passport::setFieldText(task.INFO, IF_USER, QStringLiteral("Сидоров"));
  ASSERT_TRUE(configxml::WRITEXMLCFG(p.filesDir + QStringLiteral("ZOD Rx ВОЛС.xml"), task).ok);

  // First attempt: the user closes the dialog; its caption comes back and names no file.
  p.prompt.offlines.push_back({false, QString()});
  p.form->PanelXmlClick();
  EXPECT_EQ(p.prompt.offlineCaptions.last(), QStringLiteral("Неавторизованный пользователь"));
  EXPECT_EQ(p.prompt.messages.last(), QStringLiteral("файл Неавторизованный пользователь.xml отсутствует!"));
  EXPECT_FALSE(p.store.FLAG_LOAD_XML);
  EXPECT_TRUE(p.store.FLAG_MIN_VIEW);

  // Then "ZOD Rx ВОЛС" with "Далее".
  p.prompt.offlines.push_back({true, QStringLiteral("ZOD Rx ВОЛС")});
  p.form->PanelXmlClick();
  ASSERT_TRUE(p.store.FLAG_LOAD_XML) << p.prompt.messages.last().toStdString();
  EXPECT_FALSE(p.store.FLAG_MIN_VIEW);
  EXPECT_TRUE(p.store.BRX);
  EXPECT_FALSE(p.store.BTX);
  EXPECT_EQ(p.store.VER_PO, 70);
  EXPECT_EQ(p.form->lblVerPo->text(), QStringLiteral("ВЕРСИЯ ПО Rх 7.0"));
  EXPECT_EQ(p.form->statusText(1), QStringLiteral("ZOD Rx ВОЛС.xml"));
  EXPECT_EQ(p.prompt.messages.last(), QStringLiteral("Окончена загрузка файла\rZOD Rx ВОЛС.xml\rиз папки\r") +
                                          p.filesDir + QStringLiteral("\rв окна ППО."));
  EXPECT_EQ(p.store.params.PARAMCOMMRX.DELAY_ONPA, 12);
  EXPECT_EQ(p.store.params.WRPARAMCOMMRX.DELAY_ONPA, 12);
  EXPECT_EQ(p.store.passportUser(), QStringLiteral("Сидоров"));
  // Without a unit the loaded task can be saved again.
  EXPECT_TRUE(p.form->action("aFileSaveXml")->isVisible());
  p.prompt.files.push_back(p.dir.filePath("task_out.xml"));
  p.form->actionList().execute(QStringLiteral("aFileSaveXml"));
  TConfigRecords back;
  ASSERT_TRUE(configxml::READXMLCFG(p.dir.filePath("task_out.xml"), back).ok);
  EXPECT_EQ(back.PARAMCONFRX.OPTOCHAN, 1);
  EXPECT_EQ(back.PARAMCOMMRX.DELAY_ONPA, 12);
}
