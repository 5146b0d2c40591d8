/*
 * Shows the rows of a comparison in a table and saves them as text or HTML. The page filter and
 * the check box hold the whole state of the view: a change of either calls refill(), which asks
 * cmp_ for the matching rows and fills the table anew, and both save commands read the same two
 * controls, so the file follows the filter on the screen. The comparison is the dialog's own copy,
 * but the prompt is a reference and must outlive the window.
 */
#include "params/ui/param_compare_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/mnemonic.h"
#include "core/prompt.h"
#include "params/param_compare_text.h"

namespace {

const QColor kDiffColor(255, 208, 208);
const QColor kOneSideColor(255, 240, 176);

}  // namespace

Tcompare_form::Tcompare_form(const params::Comparison& comparison, Prompt& prompt, QWidget* parent)
    : QDialog(parent), cmp_(comparison), prompt_(prompt) {
  setObjectName(QStringLiteral("Tcompare_form"));
  setWindowTitle(QStringLiteral("Сравнение параметров"));
  // Closing leaves the object alive, so its owner decides when it is deleted and can still read
  // the controls.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(900, 560);
  auto* v = new QVBoxLayout(this);

  sides_ = new QLabel(this);
  sides_->setObjectName(QStringLiteral("lblSides"));
  // By default a label guesses the format; plain text keeps markup characters in a name from being
  // interpreted.
  sides_->setTextFormat(Qt::PlainText);
  sides_->setText(QStringLiteral("Слева: %1\nСправа: %2")
                      .arg(params::sideTitle(cmp_.left), params::sideTitle(cmp_.right)));
  v->addWidget(sides_);

  auto* bar = new QHBoxLayout;
  pages_ = new QComboBox(this);
  pages_->setObjectName(QStringLiteral("cbPage"));
  // The page number travels as item data, not as the position; this entry stays at index 0, where
  // setPage() falls back.
  pages_->addItem(QStringLiteral("Все страницы"), -1);
  // The pages the comparison has rows on, in the window's order.
  for (int p = 0; p <= params::kOtherBytesPage; ++p) {
    // Stops at the first row of page p, so a page is listed once however many rows it has: rows on
    // pages 0, 0 and 4 add two entries.
    for (const params::CompareRow& r : cmp_.rows) {
      if (r.page == p) {
        pages_->addItem(params::comparePageCaption(p), p);
        break;
      }
    }
  }
  auto* pageLabel = new QLabel(mnemonic::mark(QStringLiteral("Страница:")), this);
  pageLabel->setBuddy(pages_);
  all_ = new QCheckBox(mnemonic::mark(QStringLiteral("Все строки")), this);
  all_->setObjectName(QStringLiteral("cbAllRows"));
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("lblSummary"));
  bar->addWidget(pageLabel);
  bar->addWidget(pages_, 1);
  bar->addWidget(all_);
  bar->addStretch(1);
  bar->addWidget(summary_);
  v->addLayout(bar);

  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("tblCompare"));
  table_->setColumnCount(4);
  table_->setHorizontalHeaderLabels({QStringLiteral("Страница"), QStringLiteral("Параметр"), cmp_.left.name,
                                     cmp_.right.name});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  v->addWidget(table_, 1);

  auto* buttons = new QHBoxLayout;
  // Both captions begin with the same words, so each names its own letter for the access key.
  saveText_ = new QPushButton(mnemonic::mark(QStringLiteral("Сохранить как текст…"), QStringLiteral("т")), this);
  saveText_->setObjectName(QStringLiteral("btnSaveText"));
  saveHtml_ = new QPushButton(mnemonic::mark(QStringLiteral("Сохранить как HTML…"), QStringLiteral("H")), this);
  saveHtml_->setObjectName(QStringLiteral("btnSaveHtml"));
  close_ = new QPushButton(mnemonic::mark(QStringLiteral("Закрыть")), this);
  close_->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(saveText_);
  buttons->addWidget(saveHtml_);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  v->addLayout(buttons);

  // Connected only now: the first addItem() above changes the current index and would have run
  // refill() before table_ existed. The call below does the first fill.
  connect(pages_, &QComboBox::currentIndexChanged, this, [this] { refill(); });
  connect(all_, &QCheckBox::toggled, this, [this] { refill(); });
  connect(saveText_, &QPushButton::clicked, this, [this] { saveText(); });
  connect(saveHtml_, &QPushButton::clicked, this, [this] { saveHtml(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  refill();
  table_->setFocus();
}

int Tcompare_form::pageShown() const { return pages_->currentData().toInt(); }

void Tcompare_form::setPage(int page) {
  // A page without rows is not in the list; the filter then goes back to all pages.
  const int i = pages_->findData(page);
  pages_->setCurrentIndex(i < 0 ? 0 : i);
}

void Tcompare_form::setAllRows(bool all) { all_->setChecked(all); }

void Tcompare_form::refill() {
  const std::vector<params::CompareRow> rows = cmp_.shown(all_->isChecked(), pageShown());
  // Shrinking the table deletes the items of the surplus rows; in the rows that stay, setItem()
  // deletes the item it replaces.
  table_->setRowCount(int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    const params::CompareRow& r = rows[size_t(i)];
    const QString none = QStringLiteral("нет");
    // In a one-sided row the absent side reads "нет", whatever string the row holds for it.
    const QString cells[4] = {params::comparePageCaption(r.page), r.caption,
                              r.state == params::RowState::RightOnly ? none : r.left,
                              r.state == params::RowState::LeftOnly ? none : r.right};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Tested before differs(), which is also true for rows found on one side only; the order
      // picks the colour.
      if (r.state == params::RowState::Differs) item->setBackground(kDiffColor);
      else if (r.differs()) item->setBackground(kOneSideColor);
      if (r.differs()) item->setToolTip(params::rowStateText(r.state));
      table_->setItem(i, c, item);
    }
  }
  table_->resizeColumnToContents(0);
  // Counted over the whole comparison, so the summary does not change with the page filter.
  const int n = cmp_.differences();
  summary_->setText(n == 0 ? QStringLiteral("Параметры совпадают") : QStringLiteral("Различий: %1").arg(n));
}

bool Tcompare_form::save(const QString& caption, const QString& filter, const QString& suffix, const QString& content) {
  QString path = prompt_.saveFile(caption, QString(), filter);
  // An empty path means the dialog was cancelled: nothing is written and no message is shown.
  if (path.isEmpty()) return false;
  // The suffix is added only to a name that has none: "a" becomes "a.txt", while "a.log" stays.
  if (QFileInfo(path).suffix().isEmpty()) path += suffix;
  QSaveFile f(path);
  // QSaveFile replaces the target only in commit(), so a failure to open or write leaves an
  // existing file as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(content.toUtf8()) < 0 || !f.commit()) {
    prompt_.errorMessage(QStringLiteral("Ошибка записи файла\r%1\r%2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

bool Tcompare_form::saveText() {
  return save(QStringLiteral("Сохранить сравнение как текст"), QStringLiteral("Текст (*.txt)"), QStringLiteral(".txt"),
              params::comparisonText(cmp_, all_->isChecked(), pageShown()));
}

bool Tcompare_form::saveHtml() {
  return save(QStringLiteral("Сохранить сравнение как HTML"), QStringLiteral("HTML (*.html)"), QStringLiteral(".html"),
              params::comparisonHtml(cmp_, all_->isChecked(), pageShown()));
}
