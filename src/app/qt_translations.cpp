#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <cstring>

namespace {

// Texts that Qt's Russian catalogue leaves in English; asked before it.
class QtTextMends : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    struct Mend {
      const char* context;
      const char* source;
      const char* text;
    };
    static const Mend mends[] = {
        {"QPlatformTheme", "OK", "ОК"},  // the standard button of message and input boxes
        // The file dialog's types: the catalogue has them under an older context.
        {"QAbstractFileIconProvider", "Folder", "Папка"},
        {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
        {"QAbstractFileIconProvider", "Drive", "Диск"},
        {"QAbstractFileIconProvider", "Unknown", "Неизвестный"},
        {"QAbstractFileIconProvider", "File", "Файл"},
        {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
    };
    if (!context || !sourceText) return QString();
    for (const Mend& m : mends)
      if (std::strcmp(context, m.context) == 0 && std::strcmp(sourceText, m.source) == 0)
        return QString::fromUtf8(m.text);
    return QString();
  }
  bool isEmpty() const override { return false; }
};

}  // namespace

QStringList qtTranslationDirs() {
  return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
}

QTranslator* installQtTranslations(QCoreApplication& app, QString* error) {
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  auto* t = new QTranslator(&app);
  const QStringList dirs = qtTranslationDirs();
  for (const QString& dir : dirs) {
    if (t->load(ru, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
      app.installTranslator(t);
      // The mends go with the catalogue (a child: deleting t removes both);
      // installed last, they are asked first.
      app.installTranslator(new QtTextMends(t));
      return t;
    }
  }
  delete t;
  if (error)
    *error = QStringLiteral("Qt translations qtbase_ru.qm not found in %1 (package qt6-translations-l10n)")
                 .arg(dirs.join(QStringLiteral(", ")));
  return nullptr;
}
