#include "journal/ui/pix_plot_loader.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>
#include <cstdio>

namespace {

using InstallFn = PixPlot* (*)(QAbstractItemView*, Prompt*, const QString*, const QString*);

// Where the library lies: installed beside the program's own libraries, next
// to the program, or where it was built.
QStringList candidates() {
  const QString app = QCoreApplication::applicationDirPath();
  QStringList c{app + QStringLiteral("/../lib/zarniklinux/libzl_pixplot.so"),
                app + QStringLiteral("/libzl_pixplot.so")};
#ifdef ZL_PIXPLOT_BUILT
  c << QStringLiteral(ZL_PIXPLOT_BUILT);
#endif
  c << QStringLiteral("zl_pixplot");  // the system's search path
  return c;
}

InstallFn resolve() {
  static InstallFn fn = nullptr;
  static bool tried = false;
  if (tried) return fn;
  tried = true;
  QString errors;
  for (const QString& path : candidates()) {
    QLibrary lib(path);
    // Stays loaded for the rest of the run: plots made from it live on.
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    fn = reinterpret_cast<InstallFn>(lib.resolve("zl_install_pix_plot"));
    if (fn) return fn;
    errors += QStringLiteral("\n  ") + lib.errorString();
  }
  std::fprintf(stderr, "the measurement plot is not available:%s\n", qPrintable(errors));
  return nullptr;
}

}  // namespace

PixPlot* loadPixPlot(QAbstractItemView* list, Prompt& prompt, const QString& saveDir, const QString& settingsPath) {
  const InstallFn fn = resolve();
  return fn ? fn(list, &prompt, &saveDir, &settingsPath) : nullptr;
}
