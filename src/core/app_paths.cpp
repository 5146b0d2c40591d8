/*
 * Decides where the program keeps its files and builds the file paths from that answer.
 * setDataDir() stores an explicit choice, the first dataDir() call runs resolveDataDir() and
 * caches the result in g_resolved, and the path helpers go through dataDir(). setDataDir()
 * therefore belongs before the first path is asked for: a later call changes new paths but not
 * those already handed out.
 */
#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/private_files.h"

namespace {
QString g_explicit;
QString g_resolved;

QString clean(const QString& dir) { return QDir::cleanPath(QDir(dir).absolutePath()); }
}  // namespace

namespace AppPaths {

bool setDataDir(const QString& dir, QString* error) {
  g_explicit = clean(dir);
  g_resolved.clear();
  if (privatefiles::makeDirs(g_explicit)) return true;
  if (error) *error = QStringLiteral("cannot create %1").arg(g_explicit);
  return false;
}

QString resolveDataDir(const QString& explicitDir, const QString& appDir, const QString& fallbackDir) {
  if (!explicitDir.isEmpty()) {
    const QString d = clean(explicitDir);
    // A failure is not returned from here; dataDirProblem() finds it later by looking at the
    // folder itself.
    privatefiles::makeDirs(d);
    return d;
  }
  const QFileInfo app(appDir);
  if (!appDir.isEmpty() && app.isDir() && app.isWritable() && !isSystemDir(appDir)) return clean(appDir);
  const QString d = clean(fallbackDir);
  privatefiles::makeDirs(d);  // made 0700: it holds the service code, passports and archives
  return d;
}

bool isSystemDir(const QString& dir) {
  // clean() would turn an empty path into the working directory, which may itself lie under /usr.
  if (dir.isEmpty()) return false;
  const QString d = clean(dir);
  for (const char* root : {"/usr", "/bin", "/sbin"}) {
    const QString r = QString::fromLatin1(root);
    // The added "/" keeps "/usrdata" from counting as part of "/usr".
    if (d == r || d.startsWith(r + '/')) return true;
  }
  return false;
}

QString dataDir() {
  if (g_resolved.isEmpty()) {
    // applicationDirPath() needs the application object. Asked before that exists, the choice
    // falls to the explicit or the per-user folder and stays cached.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    g_resolved = resolveDataDir(g_explicit, appDir,
                                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  }
  return g_resolved;
}

QString dataDirProblem() {
  const QString d = dataDir();
  const QFileInfo f(d);
  if (!f.isDir())
    return QStringLiteral("Не удалось создать папку данных %1: настройки и архив не будут сохранены")
        .arg(QDir::toNativeSeparators(d));
  if (!f.isWritable())
    return QStringLiteral("Папка данных %1 закрыта для записи: настройки и архив не будут сохранены")
        .arg(QDir::toNativeSeparators(d));
  return QString();
}

QString configIniPath() { return dataDir() + QStringLiteral("/config.ini"); }
QString serialIniPath() { return dataDir() + QStringLiteral("/serial.ini"); }
QString windowsIniPath() { return dataDir() + QStringLiteral("/windows.ini"); }
QString filesDir() { return dataDir() + QStringLiteral("/Files/"); }

void resetForTests() {
  g_explicit.clear();
  g_resolved.clear();
}

}  // namespace AppPaths
