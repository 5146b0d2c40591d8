#pragma once
// Loads the measurement plot's library (libzl_pixplot, which links Qt Charts)
// on first use, so that the program starts without the chart library.
#include <QString>

class PixPlot;
class Prompt;
class QAbstractItemView;

// Puts a measurement plot beside the list (as installPixPlot does), loading
// the library first; settingsPath keeps the splitter's position. Null when
// the library cannot be loaded (told on standard error once): the list then
// stands alone.
PixPlot* loadPixPlot(QAbstractItemView* list, Prompt& prompt, const QString& saveDir, const QString& settingsPath);
