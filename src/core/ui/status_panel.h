#pragma once
// A panel of a status bar: a text longer than the panel ends in "…", and
// the whole text stands in the panel's tool tip, so nothing said is lost.
#include <QLabel>

class StatusPanel : public QLabel {
  Q_OBJECT
 public:
  explicit StatusPanel(const QString& text, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  // The whole text, as it was given.
  QString fullText() const { return full_; }

 signals:
  // The whole text changed (not sent for the same text again).
  void fullTextChanged(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void elide();
  QString full_;
};
