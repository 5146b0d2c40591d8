// The installable package, checked without touching the system: the install
// rules are run into a temporary folder, and the Debian package is built with
// CPack from this build tree and looked into with dpkg-deb. (Installing it
// for real is scripts/package --check, run by hand.)
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {

struct ProcResult {
  int code = -1;
  QString out, err;
};

ProcResult run(const QString& program, const QStringList& args, int timeoutMs = 240000,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ProcResult r;
  if (!p.waitForStarted(10000)) {
    r.err = program + ": did not start";
    return r;
  }
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.err = program + ": timed out";
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Files under root, relative to it, sorted.
QStringList filesUnder(const QString& root) {
  QStringList out;
  for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
    out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

// What the package must carry, relative to the install prefix.
const QStringList& packageFiles() {
  static const QStringList f = {
      "bin/zarnik-sim",
      "bin/zarniklinux",
      "lib/zarniklinux/libzl_pixplot.so",
      "share/applications/zarniklinux.desktop",
      "share/doc/zarniklinux/README.md",
      "share/icons/hicolor/128x128/apps/zarniklinux.png",
      "share/icons/hicolor/256x256/apps/zarniklinux.png",
      "share/icons/hicolor/48x48/apps/zarniklinux.png",
      "share/icons/hicolor/64x64/apps/zarniklinux.png",
      "share/icons/hicolor/scalable/apps/zarniklinux.svg",
  };
  return f;
}

QStringList expectedFiles() {
  QStringList f = packageFiles();
  // The command-line program goes along once it is built.
  if (QFileInfo::exists(QStringLiteral(ZL_BUILD_DIR) + "/src/zarnik-cli") ||
      QFileInfo::exists(QStringLiteral(ZL_BUILD_DIR) + "/cli/zarnik-cli"))
    f << "bin/zarnik-cli";
  f.sort();
  return f;
}

// The installed tree works where it lies: the program answers --help, the
// menu entry is valid and starts it by name, the icons it names are there.
void checkInstalledTree(const QString& prefix) {
  const ProcResult help = run(prefix + "/bin/zarniklinux", {"--help"}, 30000);
  EXPECT_EQ(help.code, 0) << help.err.toStdString();
  EXPECT_TRUE(help.out.contains("--data-dir")) << help.out.toStdString();
  const ProcResult sim = run(prefix + "/bin/zarnik-sim", {"--help"}, 30000);
  EXPECT_EQ(sim.code, 0) << sim.err.toStdString();

  const QString desktop = prefix + "/share/applications/zarniklinux.desktop";
  if (const QString v = tool("desktop-file-validate"); !v.isEmpty()) {
    const ProcResult r = run(v, {desktop}, 30000);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();  // no hints either
  } else {
    ADD_FAILURE() << "desktop-file-validate missing (scripts/setup installs desktop-file-utils)";
  }
  QSettings d(desktop, QSettings::IniFormat);
  d.beginGroup("Desktop Entry");
  // A file opened with the program (a file manager's "Open with") is loaded.
  EXPECT_EQ(d.value("Exec").toString(), "zarniklinux %f");
  EXPECT_EQ(d.value("Icon").toString(), "zarniklinux");
  EXPECT_EQ(d.value("Type").toString(), "Application");
  EXPECT_EQ(d.value("Terminal").toString(), "false");
}

TEST(Package, InstallRulesPutEverythingUnderThePrefix) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString prefix = tmp.filePath("usr");
  const ProcResult r = run(tool("cmake"), {"--install", ZL_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  // Nothing outside the prefix, nothing but the programs and their files.
  EXPECT_EQ(filesUnder(tmp.path()), QStringList(expectedFiles()).replaceInStrings(QRegularExpression("^"), "usr/"));
  checkInstalledTree(prefix);
}

TEST(Package, DebianPackageCarriesProgramsMenuEntryAndDependencies) {
  const QString cpack = tool("cpack"), dpkgDeb = tool("dpkg-deb");
  if (cpack.isEmpty() || dpkgDeb.isEmpty() || tool("dpkg-shlibdeps").isEmpty())
    GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps not installed";
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const ProcResult r = run(cpack, {"-G", "DEB", "--config", QStringLiteral(ZL_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                            tmp.filePath("out")});
  ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
  const QStringList debs = QDir(tmp.filePath("out")).entryList({"zarniklinux_*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << r.out.toStdString();
  const QString deb = tmp.filePath("out/" + debs[0]);

  auto field = [&](const char* name) { return run(dpkgDeb, {"--field", deb, name}, 30000).out.trimmed(); };
  EXPECT_EQ(field("Package"), "zarniklinux");
  EXPECT_EQ(field("Version"), "1.31");
  EXPECT_FALSE(field("Maintainer").isEmpty());
  const QString depends = field("Depends");
  // The distribution's Qt (found from the programs' libraries), its Russian
  // texts, and libzip whenever the program links it.
  for (const char* want : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-translations-l10n"})
    EXPECT_TRUE(depends.contains(QLatin1String(want))) << want << " not in " << depends.toStdString();
  const ProcResult ldd = run(tool("ldd"), {QStringLiteral(ZL_APP_BIN_PATH)}, 30000);
  // The libraries the program links as soon as their parts are in use.
  const struct {
    const char* lib;
    const char* package;
  } optional[] = {{"libzip.so", "libzip"}, {"libQt6Charts.so", "libqt6charts6"}};
  for (const auto& o : optional)
    if (ldd.out.contains(QLatin1String(o.lib))) {
      EXPECT_TRUE(depends.contains(QLatin1String(o.package))) << o.package << " not in " << depends.toStdString();
    }

  // Its files, extracted: the same tree as the install rules give, under /usr.
  const QString root = tmp.filePath("root");
  ASSERT_EQ(run(dpkgDeb, {"--extract", deb, root}, 60000).code, 0);
  EXPECT_EQ(filesUnder(root), QStringList(expectedFiles()).replaceInStrings(QRegularExpression("^"), "usr/"));
  checkInstalledTree(root + "/usr");
  for (const char* f : {"usr/bin/zarniklinux", "usr/bin/zarnik-sim"})
    EXPECT_TRUE(QFileInfo(root + "/" + f).isExecutable()) << f;
}

}  // namespace
