// Parameter archives against the simulated unit: "Сохранить параметры в
// файл" of a Tx 7.0 over TCP and of an Rx 5.8 over a pseudo-terminal makes
// Files/Params_<S_NUM>_<stamp>_zarnik-<kind>_<ver>.zip whose files hold
// exactly the unit's bytes; loading that archive into a fresh program (no
// unit) restores the parameter window and the context display.
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "core/app_paths.h"
#include "app/main_controller.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "archive/archive_names.h"
#include "archive/archive_zip.h"
#include "params/param_fields.h"
#include "params/param_file_actions.h"
#include "app/ui/param_files_binding.h"
#include "app/ui/param_window.h"
#include "service/ui/id_form.h"
#include "sim_server.h"
#include "sim_unit.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

// The transport between the program and the simulated unit. With None the server is never started,
// and started() still reports true because there was nothing to start.
enum class Wire { None, Tcp, Pty };

// The program as main() puts it together: main window, parameter window,
// passport window and the parameter-file commands, optionally on a unit.
class Program {
 public:
  // The simulated unit and its server are built in the initialiser list, so the body can start the
  // server before any controller exists. The kind and version matter only when a wire is chosen;
  // with Wire::None the defaults go unused.
  Program(const QString& dataDir, Wire wire, SimKind kind = SimKind::Tx, const char* version = "7.0")
      : unit_(options(kind, version)), server_(unit_) {
    // AppPaths is process-wide state, so it is cleared before the new directory is set. The test
    // builds two programs one after the other, and each must see only its own data directory.
    AppPaths::resetForTests();
    AppPaths::setDataDir(dataDir);
    // Port 0 lets the system pick a free port. The real number is known only after the start,
    // which is why server_.port() is read further down, when the start options are filled.
    if (wire == Wire::Tcp) started_ = server_.startTcp(0);
    if (wire == Wire::Pty) started_ = server_.startPty();
    if (wire == Wire::None) started_ = true;
    ctl = std::make_unique<MainController>(store, prompt, dataDir + QStringLiteral("/serial.ini"));
    ctl->setPollingPeriod(30);  // the program's own period
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dataDir + QStringLiteral("/config.ini"));
    StartOptions o;
    if (wire == Wire::Tcp) {
      o.tcpSet = true;
      o.tcpHost = QStringLiteral("127.0.0.1");
      o.tcpPort = server_.port();
    } else if (wire == Wire::Pty) {
      o.serialDevice = server_.slavePath();
    }
    binding = std::make_unique<MainBinding>(*form, *ctl, o);
    // An empty port list replaces the scan, so the serial ports of the machine running the test
    // cannot influence the result.
    binding->portScan = [] { return QStringList(); };
    passport = std::make_unique<PassportController>(store, prompt, &AppPaths::filesDir);
    idForm = std::make_unique<Tid_form>(*passport);
    installPassportWindow(*form, *idForm, *passport);
    // The returned ParamWindow owns the parameter form and its controller; installParamFileActions
    // below takes that controller by reference, so this call has to come first.
    params = installParamWindow(*form, *ctl, store, prompt);
    files = std::make_unique<ParamFileController>(store, prompt);
    installParamFileActions(*form, *ctl, *params->controller, *files, *passport, *idForm);
    form->FormCreate();
    form->show();
  }
  ~Program() {
    // The order is explicit because reverse declaration order would differ: it would destroy the
    // server first and the binding before the main form. Here the forms go before the controllers
    // they refer to, and the server stops only after the main controller is gone.
    idForm.reset();
    form.reset();
    binding.reset();
    files.reset();
    params.reset();
    passport.reset();
    ctl.reset();
    server_.stop();
    AppPaths::resetForTests();
  }

  bool started() const { return started_; }
  SimUnit& unit() { return unit_; }
  void run(const char* action) { form->actionList().execute(QLatin1String(action)); }

  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<MainBinding> binding;
  std::unique_ptr<PassportController> passport;
  std::unique_ptr<Tid_form> idForm;
  std::unique_ptr<ParamWindow> params;
  std::unique_ptr<ParamFileController> files;

 private:
  // Static because it runs in the initialiser list, before unit_ exists.
  static SimOptions options(SimKind kind, const char* version) {
    SimOptions o;
    o.kind = kind;
    o.version = QLatin1String(version);
    o.eventIntervalMs = 0;
    return o;
  }
  // Must stay declared before server_, which is constructed from it; members are initialised in
  // declaration order and destroyed in reverse.
  SimUnit unit_;
  SimServer server_;
  bool started_ = false;
};

// Copies the object's raw memory, any padding included, so it suits only plain records without
// pointers. The result is a deep copy and stays valid after the record changes.
template <class T>
QByteArray bytesOf(const T& r) {
  return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

// Unpacks the archive into out and returns the contents keyed by bare file name, so equal names in
// different subfolders would overwrite each other. If unpacking fails the map is empty and folder
// is left untouched; otherwise folder receives the directory name of the last file visited.
QMap<QString, QByteArray> unpacked(const QString& zip, const QString& out, QString* folder) {
  QDir().mkpath(out);
  QMap<QString, QByteArray> m;
  if (!archive::UNPACKFILES(zip, out)) return m;
  QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    *folder = QFileInfo(p).dir().dirName();
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    m.insert(QFileInfo(p).fileName(), f.readAll());
  }
  return m;
}

// Every control of the parameter window, by name.
QMap<QString, params::ControlValue> editorValues(Tparam_form& w) {
  QMap<QString, params::ControlValue> m;
  for (const params::FieldRow& r : params::fieldTable())
    for (int i = 0; i < params::rowWidth(r); ++i) {
      const QString name = params::controlName(r, i);
      m.insert(name, w.controlValue(name));
    }
  return m;
}

// One unit under test. ver is the number the store should hold for the version text, for example
// 70 for "7.0". files lists the entry names separated by single spaces in sorted order, because it
// is compared with the joined keys of a QMap.
struct Case {
  const char* name;
  SimKind kind;
  const char* version;
  int ver;
  Wire wire;
  const char* files;  // expected entries
};

class ParamFilesE2E : public ::testing::TestWithParam<Case> {};

TEST_P(ParamFilesE2E, SaveToArchiveAndLoadIntoFreshProgram) {
  const Case& c = GetParam();
  // Separate directories ensure that the second program can get the parameters only from the
  // archive copied to it.
  QTemporaryDir dir1, dir2;
  QString zip;
  QMap<QString, QByteArray> content;
  QMap<QString, params::ControlValue> shown;
  QString verLabel, headerLabel;
  TINFO info;
  {
    // This program lives in its own block so that it is destroyed, and AppPaths reset, before the
    // fresh one is built. Whatever the later comparison needs is copied into the variables
    // declared above.
    Program p(dir1.path(), c.wire, c.kind, c.version);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(zltest::waitFor([&] { return p.store.LINKED && p.store.VER_PO == c.ver; }, 8000));
    // The blocks are read when the version appears; the board record with the window in Ethernet mode.
    p.run("aViewParam");
    SimUnit& u = p.unit();
    const bool tx = c.kind == SimKind::Tx;
    // The second part starts at offset 32 whatever the length of the first, so the unit's memory
    // has a gap: bytes 28 to 31 for Tx, 24 to 31 for Rx. The file has no gap: 28 + 113 = 141 bytes
    // for Tx and 24 + 175 = 199 for Rx.
    const int confLen = tx ? 28 : 24, commLen = tx ? 113 : 175;
    const QByteArray unitConf = u.hostRam(RAM_PARAM_BLOCK, confLen);
    const QByteArray unitComm = u.hostRam(RAM_PARAM_BLOCK + 32, commLen);
    const QByteArray unitLn = u.hostRam(RAM_LOCAL_NET, 13);
    // Saving must wait until the store matches the unit, since the files are later compared with
    // these same bytes. Below version 70 the board condition is true at once, as no board record
    // is expected.
    ASSERT_TRUE(zltest::waitFor([&] {
      const TParamStore& s = p.store.params;
      const bool block = tx ? bytesOf(s.PARAMCONFTX) == unitConf && bytesOf(s.PARAMCOMMTX) == unitComm
                            : bytesOf(s.PARAMCONFRX) == unitConf && bytesOf(s.PARAMCOMMRX) == unitComm;
      const bool board = c.ver < 70 || recordsEqual(s.PARAMTCP, u.paramTcp());
      return block && bytesOf(s.PARAMLN) == unitLn && board;
    }, 8000));
    QTest::qWait(100);

    // The passport takes its defaults and the serial number typed by the user.
    p.prompt.inputs.push_back({true, QStringLiteral("SN-42")});
    p.passport->INFO_FROM_CONTEXT(p.form->lblVerPo->text(), QStringLiteral("Зарник"));
    ASSERT_EQ(p.store.PASSPORT.S_NUM, QStringLiteral("SN-42"));

    p.run("aReadParamAll");
    // The files were written and packed at once; nothing from the unit changed the records since.
    const QString stamp = archive::stampText(p.store.ARCHIVE.FOLDERDATETIME);
    zip = AppPaths::filesDir() + QStringLiteral("Params_SN-42_") + stamp + (tx ? QStringLiteral("_zarnik-tx_") : QStringLiteral("_zarnik-rx_")) +
          QString::number(c.ver) + QStringLiteral(".zip");
    ASSERT_TRUE(QFileInfo(zip).isFile()) << zip.toStdString();
    EXPECT_EQ(p.form->statusText(1), QStringLiteral("создан ZIP файл"));
    EXPECT_EQ(p.params->form->statusText(1),
              c.ver >= 70 ? QStringLiteral("Прочитаны: параметры Tx, локальной сети, ПКД, контекст и паспорт")
                          : QStringLiteral("Прочитаны: параметры Rx, локальной сети, контекст и паспорт"));
    ASSERT_EQ(p.prompt.messages.size(), 1);
    EXPECT_TRUE(p.prompt.messages[0].startsWith(QStringLiteral("Окончена запись файла\r") + QFileInfo(zip).fileName()));
    // Chopping four characters removes ".zip" and leaves the path of the folder that was packed.
    EXPECT_FALSE(QFileInfo::exists(zip.chopped(4)));  // the folder went after packing

    QString folder;
    content = unpacked(zip, dir1.filePath(QStringLiteral("check")), &folder);
    EXPECT_EQ(folder, QFileInfo(zip).completeBaseName());
    QStringList names = content.keys();
    EXPECT_EQ(names.join(QLatin1Char(' ')), QString::fromLatin1(c.files));
    const QString paramName = tx ? QStringLiteral("Param_tx.br") : QStringLiteral("Param_rx.br");
    EXPECT_EQ(content.value(paramName).size(), confLen + commLen);
    EXPECT_EQ(content.value(paramName), unitConf + unitComm);
    EXPECT_EQ(content.value(QStringLiteral("Param_ln.br")), unitLn);
    if (c.ver >= 70) {
      const TPARAMTCP board = u.paramTcp();
      EXPECT_EQ(content.value(QStringLiteral("Param_tcp.br")), bytesOf(board));
    }
    // The context is the unit's as last received: its version text is the unit's own.
    const QByteArray ctx = content.value(QStringLiteral("Zarnik_context.br"));
    ASSERT_EQ(ctx.size(), 44);
    // Only the ten bytes at offset 20 are compared with the unit's memory, at addresses 84 to 93;
    // the whole record is compared with the store's copy on the next line.
    EXPECT_EQ(ctx.mid(20, 10), u.hostRam(64 + 20, 10));
    EXPECT_EQ(ctx, bytesOf(p.store.CONTEXT));
    const QByteArray infoFile = content.value(tx ? QStringLiteral("Info_tx.br") : QStringLiteral("Info_rx.br"));
    EXPECT_EQ(infoFile, bytesOf(p.store.PASSPORT.INFO));
    EXPECT_EQ(passport::fieldText(p.store.PASSPORT.INFO, IF_DEVNUM), QStringLiteral("SN-42"));
    shown = editorValues(*p.params->form);
    verLabel = p.form->lblVerPo->text();
    info = p.store.PASSPORT.INFO;
  }

  // A fresh program without a unit loads the archive.
  const QString copy = dir2.filePath(QStringLiteral("Files/")) + QFileInfo(zip).fileName();
  // QFile::copy does not create missing directories, so Files has to exist first.
  QDir().mkpath(dir2.filePath(QStringLiteral("Files")));
  ASSERT_TRUE(QFile::copy(zip, copy));
  // The simulated unit inside is a Tx 7.0 by default but is never served, so in the Rx case the
  // version 58 and the cleared BTX checked below must come from the archive.
  Program fresh(dir2.path(), Wire::None);
  ASSERT_FALSE(fresh.store.LINKED);
  fresh.prompt.openFiles.push_back(copy);
  fresh.run("aFileLoadParam");
  EXPECT_TRUE(fresh.store.FLAG_LOAD_PARAM);
  ASSERT_EQ(fresh.prompt.messages.size(), 1) << fresh.form->statusText(0).toStdString();
  EXPECT_TRUE(fresh.prompt.messages[0].startsWith(QStringLiteral("Окончена загрузка файла\r")));
  EXPECT_EQ(fresh.store.VER_PO, c.ver);
  EXPECT_EQ(fresh.store.BTX, c.kind == SimKind::Tx);
  EXPECT_EQ(fresh.form->lblVerPo->text(), verLabel);  // the context display
  EXPECT_EQ(fresh.params->form->statusText(1), fresh.form->statusText(1));
  EXPECT_EQ(fresh.params->form->statusText(0), fresh.form->statusText(0));
  EXPECT_EQ(bytesOf(fresh.store.PASSPORT.INFO), bytesOf(info));
  const QMap<QString, params::ControlValue> restored = editorValues(*fresh.params->form);
  int differing = 0;
  // Goes through the saved controls and reports each mismatch without stopping, so one run lists
  // them all. A control missing from restored is compared as a default-constructed value.
  for (auto it = shown.begin(); it != shown.end(); ++it) {
    if (restored.value(it.key()) == it.value()) continue;
    ++differing;
    const params::ControlValue r = restored.value(it.key());
    ADD_FAILURE() << "control " << it.key().toStdString() << " shows " << r.index << "/" << r.value << "/"
                  << r.text.toStdString() << "/" << int(r.bits) << " instead of " << it.value().index << "/"
                  << it.value().value << "/" << it.value().text.toStdString() << "/" << int(it.value().bits);
  }
  EXPECT_EQ(differing, 0);
  // Guards against an empty field table, with which the loop above would compare nothing and still
  // pass.
  EXPECT_GT(shown.size(), 50);
}

// The two cases cover both sides of the version 70 limit: Param_tcp.br is expected for 70 and
// absent for 58.
const Case kCases[] = {
    {"Tx70Tcp", SimKind::Tx, "7.0", 70, Wire::Tcp, "Info_tx.br Param_ln.br Param_tcp.br Param_tx.br Zarnik_context.br"},
    {"Rx58Pty", SimKind::Rx, "5.8", 58, Wire::Pty, "Info_rx.br Param_ln.br Param_rx.br Zarnik_context.br"},
};
// The case name becomes the test name suffix, so it must be unique and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Units, ParamFilesE2E, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
