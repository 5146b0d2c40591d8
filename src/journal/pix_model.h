#pragma once
// The measurement list: one row per sample, the seven columns of the
// measurement tab. Rows are formatted once, when the list is first shown or
// searched, so a view of many thousand rows scrolls and searches without
// reformatting, and a list that no one looks at (zarnik-cli) costs nothing.
#include <QAbstractTableModel>
#include <QLocale>
#include <QVector>

#include "journal/pix_list.h"

class PixModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ColNum, ColDate, ColTime, ColU, ColI, ColUprm, ColCrc, ColumnCount };

  explicit PixModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Replaces the rows; the locale gives the decimal separator.
  void setSamples(const QVector<TPIX>& list, const QLocale& locale = QLocale());
  void clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  const QVector<TPIX>& samples() const { return samples_; }
  const pix::PixRow& row(int r) const { return rows()[r]; }
  const QVector<pix::PixRow>& rows() const;
  QString cell(int r, int column) const;
  // Rows whose cell of the column contains text, compared in lower case.
  QList<int> findRows(const QString& text, int column) const;

  // Column captions and widths in pixels.
  static QString columnCaption(int column);
  static int columnWidth(int column);

 private:
  QVector<TPIX> samples_;
  QLocale locale_;
  mutable QVector<pix::PixRow> rows_;
  mutable bool rowsMade_ = true;
};
