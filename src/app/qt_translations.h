#pragma once
// Qt's own texts (standard buttons, file dialogs, input boxes, context menus
// of edit fields) in Russian, as the rest of the program.
#include <QString>

class QCoreApplication;
class QTranslator;

// Loads Qt's Russian catalogue "qtbase_ru" into app, whatever the system
// locale: the program speaks Russian only, and a dialog with "ОК" beside
// "Cancel" would read worse than either. Looks in Qt's translations folder
// (package qt6-translations-l10n), then in "translations/" beside the
// program. Returns the installed translator (owned by app; deleting it
// takes the texts back out), or nullptr with the reason in *error when no
// catalogue was found: the program then runs with Qt's English texts.
QTranslator* installQtTranslations(QCoreApplication& app, QString* error = nullptr);

// The folders searched, in order (for messages and tests).
QStringList qtTranslationDirs();
