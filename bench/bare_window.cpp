// A minimal Qt Widgets window for bench/startup_bench: a main window with a
// menu bar, a tool bar, a status bar and a label, shown and measured as the
// program is (ZL_STARTUP_MARK prints the moment it is exposed and quits).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/ui/startup_mark.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("bare"));
  w.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"), &app, &QApplication::quit);
  w.addToolBar(QStringLiteral("tools"))->addAction(QStringLiteral("Связь"));
  w.statusBar()->showMessage(QStringLiteral("ready"));
  w.setCentralWidget(new QLabel(QStringLiteral("bare window"), &w));
  w.resize(1059, 570);
  startup_mark::watch(w);
  w.show();
  return app.exec();
}
