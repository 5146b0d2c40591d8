#include "core/ui/shell_form.h"

#include <QLabel>
#include <QStatusBar>

TShellForm::TShellForm(const QString& objectName, const QString& caption, QWidget* parent) : QMainWindow(parent) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setCentralWidget(new QWidget(this));
  auto* sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("StatusBar1"));
  sb->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    panels_[i] = new QLabel(sb);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setFrameShape(QFrame::StyledPanel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    panels_[i]->setMinimumWidth(i == 0 ? 250 : 300);
    sb->addWidget(panels_[i], i == 0 ? 0 : 1);
  }
  setStatusBar(sb);
  resize(800, 500);
}

void TShellForm::setStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < 2) panels_[panel]->setText(text);
}

QString TShellForm::statusText(int panel) const {
  return panel >= 0 && panel < 2 ? panels_[panel]->text() : QString();
}
