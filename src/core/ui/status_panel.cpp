#include "core/ui/status_panel.h"

#include <QEvent>
#include <QFontMetrics>

StatusPanel::StatusPanel(const QString& text, QWidget* parent) : QLabel(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setTextFormat(Qt::PlainText);
  setMinimumWidth(20);  // the panel's width is its own, not the text's
  setFullText(text);
  fixHeight();
}

void StatusPanel::setFullText(const QString& text) {
  // The link sets its panel twice per exchange, mostly to what it says already.
  if (text == full_) return;
  full_ = text;
  elide();
  emit fullTextChanged(full_);
}

void StatusPanel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  elide();
}

void StatusPanel::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fixHeight();
}

// The text is one line whatever it says: a new text leaves the panel's
// height as it is, so the status bar is not laid out (and repainted whole)
// again for every text.
void StatusPanel::fixHeight() {
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  const int h = sizeHint().height();
  setFixedHeight(h);
}

void StatusPanel::elide() {
  // One line: line breaks of a message read as spaces here.
  QString line = full_;
  line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int room = contentsRect().width() - 2 * margin() - 4;
  const QString shown = room > 0 ? fontMetrics().elidedText(line, Qt::ElideRight, room) : line;
  if (shown != text()) QLabel::setText(shown);
  setToolTip(shown == line ? QString() : line);
}
