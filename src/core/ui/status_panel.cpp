#include "core/ui/status_panel.h"

#include <QFontMetrics>

StatusPanel::StatusPanel(const QString& text, QWidget* parent) : QLabel(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setTextFormat(Qt::PlainText);
  setMinimumWidth(20);  // the panel's width is its own, not the text's
  setFullText(text);
}

void StatusPanel::setFullText(const QString& text) {
  const bool changed = text != full_;
  full_ = text;
  elide();
  if (changed) emit fullTextChanged(full_);
}

void StatusPanel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  elide();
}

void StatusPanel::elide() {
  // One line: line breaks of a message read as spaces here.
  QString line = full_;
  line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int room = contentsRect().width() - 2 * margin() - 4;
  const QString shown = room > 0 ? fontMetrics().elidedText(line, Qt::ElideRight, room) : line;
  QLabel::setText(shown);
  setToolTip(shown == line ? QString() : line);
}
