// One set of limits: for every field of the editor, a value at the edge of
// its range and one beyond it, judged by the three places that take values
// from outside — the parameter window (what it shows, marks and writes), the
// window's XML load (what it reports) and zarnik-cli's "params import" check
// (what it refuses). They must agree with the field table, and so with each other.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

#include "app/main_controller.h"
#include "app/param_link.h"
#include "params/param_controller.h"
#include "cli/cli_params_xml.h"
#include "params/config_limits.h"
#include "params/config_xml.h"
#include "params/param_fields.h"
#include "params/task_files.h"
#include "params/ui/param_form.h"
#include "tests/app/scripted_prompt.h"

using namespace params;

namespace {

struct Judgement {
  bool editorMarks = false;    // the window marks the control
  bool editorKeeps = false;    // ... and what it would write equals the value
  bool loaderReports = false;  // the XML load names the field
  bool cliRefuses = false;     // params import refuses the file
};

class Limits : public ::testing::Test {
 protected:
  void SetUp() override {
    ctl = std::make_unique<MainController>(store, prompt, dir.filePath("serial.ini"));
    params = std::make_unique<ParamController>(store, prompt, paramPort(*ctl));
    form = std::make_unique<Tparam_form>(*params, nullptr);
    params->setView(form.get());
  }
  void TearDown() override {
    params->setView(nullptr);
    form.reset();
    params.reset();
    ctl.reset();
  }

  // Records of a 7.0 unit of the row's kind, all in range, with element 0 of the row set to v.
  TConfigRecords recordsWith(const FieldRow& r, uint8_t v) {
    const bool rx = r.rec == RecordId::ConfRx || r.rec == RecordId::CommRx;
    TConfigRecords c = taskfiles::defaults(rx ? 1 : 0);
    TParamStore s;
    s.PARAMCONFTX = c.PARAMCONFTX;
    s.PARAMCOMMTX = c.PARAMCOMMTX;
    s.PARAMCONFRX = c.PARAMCONFRX;
    s.PARAMCOMMRX = c.PARAMCOMMRX;
    s.PARAMLN = c.PARAMLN;
    FieldFacts f;
    f.verPo = 70;
    f.rxKind = rx;
    *fieldByte(s, r, 0, false, f) = v;
    c.PARAMCONFTX = s.PARAMCONFTX;
    c.PARAMCOMMTX = s.PARAMCOMMTX;
    c.PARAMCONFRX = s.PARAMCONFRX;
    c.PARAMCOMMRX = s.PARAMCOMMRX;
    c.PARAMLN = s.PARAMLN;
    return c;
  }

  Judgement judge(const FieldRow& r, uint8_t v) {
    const bool rx = r.rec == RecordId::ConfRx || r.rec == RecordId::CommRx;
    const TConfigRecords c = recordsWith(r, v);
    Judgement j;
    // The window: records read from a unit, shown, then taken for a write.
    store.BTX = !rx;
    store.BRX = rx;
    store.VER_PO = 70;
    store.params = TParamStore{};
    store.params.PARAMCONFTX = c.PARAMCONFTX;
    store.params.PARAMCOMMTX = c.PARAMCOMMTX;
    store.params.PARAMCONFRX = c.PARAMCONFRX;
    store.params.PARAMCOMMRX = c.PARAMCOMMRX;
    store.params.PARAMLN = c.PARAMLN;
    params->recordsLoaded();
    const QString name = controlName(r, 0);
    j.editorMarks = !form->outOfRangeNote(name).isEmpty();
    if (rx) params->takeRx();
    else params->takeTx();
    params->takeLn();
    FieldFacts f;
    f.verPo = 70;
    f.rxKind = rx;
    j.editorKeeps = *fieldByte(store.params, r, 0, true, f) == v;
    // The XML load and the command line's check, from one file.
    const QString file = dir.filePath("limits.xml");
    EXPECT_TRUE(configxml::WRITEXMLCFG(file, c).ok);
    TConfigRecords loaded;
    EXPECT_TRUE(configxml::READXMLCFG(file, loaded).ok);
    const auto issues = configlimits::outOfRange(loaded, {!rx, rx, 70, -1, -1});
    j.loaderReports = !issues.empty();
    QString why;
    j.cliRefuses = !cli::checkImportFile(file, &why);
    if (j.cliRefuses && j.loaderReports) {
      EXPECT_TRUE(why.contains(issues.front().path + QStringLiteral(" = "))) << why.toStdString();
    }
    return j;
  }

  QTemporaryDir dir;
  TStore store;
  ScriptedPrompt prompt;
  std::unique_ptr<MainController> ctl;
  std::unique_ptr<ParamController> params;
  std::unique_ptr<Tparam_form> form;
};

}  // namespace

TEST_F(Limits, EveryFieldIsJudgedByTheSameRangeEverywhere) {
  int rows = 0;
  for (const FieldRow& r : fieldTable()) {
    if (r.page == PAGE_TCP || r.kind == FieldKind::ChannelMode || r.kind == FieldKind::Retrans) continue;
    if (!rowInForce(r, 70)) continue;
    ++rows;
    const FieldRange g = rowRange(r, 70);
    const QString name = controlName(r, 0);
    SCOPED_TRACE(name.toStdString());
    // The widget carries the same limits.
    QWidget* w = form->control(name);
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
      EXPECT_EQ(s->minimum(), g.lo);
      EXPECT_EQ(s->maximum(), g.hi);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (r.kind != FieldKind::BaseCf) {
        EXPECT_EQ(c->count(), g.hi + 1);
      }
    }
    // The edges are accepted everywhere, as they are.
    for (int v : {g.lo, g.hi}) {
      const Judgement j = judge(r, uint8_t(v));
      EXPECT_FALSE(j.editorMarks) << v;
      EXPECT_TRUE(j.editorKeeps) << v;
      EXPECT_FALSE(j.loaderReports) << v;
      EXPECT_FALSE(j.cliRefuses) << v;
    }
    // Beyond them: marked, reported and refused alike; the window never writes it silently.
    for (int v : {g.lo - 1, g.hi + 1}) {
      if (v < 0 || v > 255) continue;
      const Judgement j = judge(r, uint8_t(v));
      EXPECT_TRUE(j.editorMarks) << v;
      EXPECT_TRUE(j.loaderReports) << v;
      EXPECT_TRUE(j.cliRefuses) << v;
    }
  }
  EXPECT_GT(rows, 50);
}

// The combined lists: a coding of an item is accepted, a byte combination no
// item codes is marked (and kept whole), reported and refused.
TEST_F(Limits, CombinedListsAcceptOnlyTheirCodings) {
  const FieldRow* mode = findRow(QStringLiteral("cbTx_ch_lihk"));
  const Judgement ok = judge(*mode, 2);  // HIGHFREQ 2: "ВЧ-ВЧТО-1"
  EXPECT_FALSE(ok.editorMarks || ok.loaderReports || ok.cliRefuses);
  const Judgement bad = judge(*mode, 9);
  EXPECT_TRUE(bad.editorMarks && bad.editorKeeps && bad.loaderReports && bad.cliRefuses);
  EXPECT_EQ(qobject_cast<QComboBox*>(form->control(QStringLiteral("cbTx_ch_lihk")))->currentIndex(), -1);
}
