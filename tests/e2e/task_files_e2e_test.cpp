// "создать файл с заданием" from a fresh install: for each version the
// offline dialog offers, the start panel ends in the parameter editor with
// that kind of unit and channel, from a task file made in the archive root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "app/main_controller.h"
#include "app/ui/main_binding.h"
#include "app/ui/main_form.h"
#include "common/string_tables.h"
#include "app/ui/config_file_binding.h"
#include "app/ui/param_window.h"
#include "support/test_support.h"
#include "tests/app/scripted_prompt.h"

namespace {

// The program without a unit, on a data folder nobody has used.
class FreshProgram {
 public:
  FreshProgram() {
    filesDir = dir.filePath("Files") + "/";
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    form = std::make_unique<Tmain_form>(store, prompt);
    form->setConfigPath(dir.filePath("config.ini"));
    binding = std::make_unique<MainBinding>(*form, *ctl, StartOptions{});
    binding->portScan = [] { return QStringList(); };
    params = installParamWindow(*form, *ctl, store, prompt);
    files = installConfigFiles(*form, *ctl, store, prompt, params->controller.get(), filesDir);
    form->FormCreate();
    form->show();
  }
  ~FreshProgram() {
    form.reset();
    files.reset();
    params.reset();
    binding.reset();
    ctl.reset();
  }

  QTemporaryDir dir;
  QString filesDir;
  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<Tmain_form> form;
  std::unique_ptr<MainBinding> binding;
  std::unique_ptr<ParamWindow> params;
  std::unique_ptr<ConfigFileBinding> files;
};

}  // namespace

TEST(TaskFilesE2E, EveryOfflineVersionEndsInTheEditorWithItsKindAndChannel) {
  const char* channels[] = {"ВЧ-ЗАРНИК", "ВОЛС", "НЧ", "ВЧ-ЗАРНИК"};
  for (int i = 0; i < STR_OFFLINE_COUNT; ++i) {
    const QString version = STR_OFFLINE[i];
    SCOPED_TRACE(version.toStdString());
    const bool tx = i % 2 == 0;
    FreshProgram p;
    ASSERT_FALSE(QDir(p.filesDir).exists() && !QDir(p.filesDir).isEmpty());
    p.prompt.offlines.push_back({true, version});
    p.form->PanelXmlClick();

    ASSERT_TRUE(p.store.FLAG_LOAD_XML) << p.prompt.messages.join(" | ").toStdString();
    EXPECT_TRUE(QFileInfo(p.filesDir + version + ".xml").isFile());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(p.filesDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0700)) << "Files/ is its user's alone";
    EXPECT_FALSE(p.store.FLAG_MIN_VIEW);
    EXPECT_EQ(p.store.BTX, tx);
    EXPECT_EQ(p.store.BRX, !tx);
    EXPECT_EQ(p.store.VER_PO, 70);
    Tparam_form& w = *p.params->form;
    ASSERT_TRUE(w.isVisible()) << "the task opens in the editor";
    EXPECT_EQ(w.pages()->currentIndex(), tx ? PAGE_TX_CONF : PAGE_RX_CONF);
    const auto* mode = qobject_cast<QComboBox*>(w.control(tx ? QStringLiteral("cbTx_ch_lihk") : QStringLiteral("cbRx_ch_lihk")));
    EXPECT_EQ(mode->currentText(), QString::fromUtf8(channels[i / 2]));
    const auto* rejm = qobject_cast<QComboBox*>(w.control(tx ? QStringLiteral("cbTx_Rejm64K") : QStringLiteral("cbRx_Rejm64K")));
    EXPECT_EQ(rejm->currentIndex(), i / 2 == 3 ? (tx ? 1 : 2) : 0) << "the extension section works in 64-command mode";
    // The task is a template, and says so; every default is within its range.
    EXPECT_EQ(w.statusText(0), QStringLiteral("Шаблон: значения по умолчанию, проверьте адреса"))
        << w.statusText(0).toStdString();
    QFile made(p.filesDir + version + ".xml");
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_TRUE(made.readAll().contains("<!-- Шаблон: значения по умолчанию, проверьте адреса -->"));
    // The board's addresses are the editor's defaults, and their fields say so.
    for (const char* c : {"edMac1", "edMac6", "edTcp1", "edTcp4"})
      EXPECT_FALSE(w.templateNote(QLatin1String(c)).isEmpty()) << c;
    EXPECT_TRUE(w.templateNote(QStringLiteral("edMask1")).isEmpty());
    // A second use loads the same file, as edited and saved by the user.
    EXPECT_EQ(p.prompt.messages.last(), QStringLiteral("Окончена загрузка файла\r") + version +
                                            QStringLiteral(".xml\rиз папки\r") + p.filesDir + QStringLiteral("\rв окна ППО."));
  }
}
