#include "app/ui/status_echo.h"

#include <QPointer>
#include <QStatusBar>
#include <QWidget>

#include "core/status_log.h"
#include "core/ui/status_panel.h"
#include "link/link_mb.h"

namespace statusecho {

void echo(TLink_mb& link, const QString& caption, int panel, const QString& text) {
  if (!statuslog::worthLogging(text)) return;
  link.WRITE_STR(statuslog::line(caption, panel, text, link.REGISTER_TIME()));
}

namespace {

void echoWindow(QWidget* window, TLink_mb& link, int panel, const QString& text) {
  if (window) statusecho::echo(link, window->windowTitle(), panel, text);
}

}  // namespace

void attach(QWidget& window, TLink_mb& link) {
  QPointer<QWidget> w(&window);
  for (StatusPanel* p : window.findChildren<StatusPanel*>()) {
    // The panel's number is the last digit of its name ("StatusPanel1").
    const QString name = p->objectName();
    const int panel = name.isEmpty() ? 0 : name.right(1).toInt();
    QObject::connect(p, &StatusPanel::fullTextChanged, p,
                     [w, &link, panel](const QString& text) { echoWindow(w.data(), link, panel, text); });
  }
  // A window whose status bar shows plain messages (the passport window).
  // The main window's own bar shows the actions' hints that way: not these.
  if (!window.findChildren<StatusPanel*>().isEmpty()) return;
  for (QStatusBar* bar : window.findChildren<QStatusBar*>()) {
    QString last;
    QObject::connect(bar, &QStatusBar::messageChanged, bar, [w, &link, last](const QString& text) mutable {
      if (text == last) return;
      last = text;
      echoWindow(w.data(), link, 0, text);
    });
  }
}

}  // namespace statusecho
