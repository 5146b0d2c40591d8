/*
 * Builds the bare frame of a secondary window: an empty central widget, a status bar with two text
 * panels and the keyboard helpers. Panel texts are kept whole by StatusPanel, so statusText()
 * returns what was set, not the shortened display.
 */
#include "core/ui/shell_form.h"

#include <QLabel>

#include "core/ui/status_panel.h"
#include "core/ui/window_keys.h"
#include <QStatusBar>

TShellForm::TShellForm(const QString& objectName, const QString& caption, QWidget* parent) : QMainWindow(parent) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setCentralWidget(new QWidget(this));
  auto* sb = new QStatusBar(this);
  sb->setObjectName(QStringLiteral("StatusBar1"));
  sb->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    panels_[i] = new StatusPanel(QString(), sb);
    panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panels_[i]->setMinimumWidth(i == 0 ? 250 : 300);
    // Stretch 0 and 1: panel 1 takes the spare width when the window grows.
    sb->addWidget(panels_[i], i == 0 ? 0 : 1);
  }
  setStatusBar(sb);
  windowkeys::f10OpensMenu(*menuBar());
  windowkeys::followKeyPositions();
  resize(800, 500);
}

void TShellForm::setStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < 2) panels_[panel]->setFullText(text);
}

QString TShellForm::statusText(int panel) const {
  return panel >= 0 && panel < 2 ? panels_[panel]->fullText() : QString();
}
