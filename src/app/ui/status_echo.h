#pragma once
// Writes the status texts of a window into the link's exchange log (and so
// into its log file) as they change: see core/status_log.h.
class QString;
class QWidget;
class TLink_mb;

namespace statusecho {

// Every status panel of the window (and a plain status bar's messages)
// echoes its new texts into the link's log, under the window's caption.
void attach(QWidget& window, TLink_mb& link);

// One status text of a window into the link's log, as an attached panel
// writes it (a window not made yet says its texts this way).
void echo(TLink_mb& link, const QString& caption, int panel, const QString& text);

}  // namespace statusecho
