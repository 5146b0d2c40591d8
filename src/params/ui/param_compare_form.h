#pragma once
// The window "Сравнение параметров": the rows of a comparison of two
// parameter sets, the differing ones highlighted; a page filter, a switch
// for every row, and the result saved as text or HTML. Escape closes it.
#include <QDialog>

#include "params/param_compare.h"

class Prompt;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class Tcompare_form : public QDialog {
  Q_OBJECT
 public:
  Tcompare_form(const params::Comparison& comparison, Prompt& prompt, QWidget* parent = nullptr);

  const params::Comparison& comparison() const { return cmp_; }
  // The page shown (-1: every page) and whether every row is shown.
  void setPage(int page);
  void setAllRows(bool all);
  QTableWidget* table() const { return table_; }
  QComboBox* pageFilter() const { return pages_; }
  QCheckBox* allRows() const { return all_; }
  QLabel* summary() const { return summary_; }
  // The save buttons' commands; true when a file was written.
  bool saveText();
  bool saveHtml();

 private:
  void refill();
  int pageShown() const;
  bool save(const QString& caption, const QString& filter, const QString& suffix, const QString& content);

  params::Comparison cmp_;
  Prompt& prompt_;
  QLabel* sides_ = nullptr;
  QLabel* summary_ = nullptr;
  QComboBox* pages_ = nullptr;
  QCheckBox* all_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* saveText_ = nullptr;
  QPushButton* saveHtml_ = nullptr;
  QPushButton* close_ = nullptr;
};
