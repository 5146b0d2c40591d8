#pragma once
// A splitter that keeps where the engineer left it: its sizes are read from
// a small INI file of window settings beside config.ini when it is set up,
// and written back shortly after each move (and when the window goes while
// a write is still due).
#include <QString>

class QSplitter;

// Applies the sizes stored under [section] key (a list "520,480") when they
// fit the splitter (one positive size per pane), then remembers each move.
// A missing or broken file leaves the splitter as it is.
void rememberSplitter(QSplitter* splitter, const QString& iniPath, const QString& section, const QString& key);

namespace splitter_memory {
// "520,480" -> {520, 480}; empty when a size is missing, not a number or not
// positive, or when the count is not `panes`.
QList<int> parseSizes(const QString& text, int panes);
QString sizesText(const QList<int>& sizes);
}  // namespace splitter_memory
