#pragma once
// Where the program keeps its files: config.ini, serial.ini and the archive
// tree "Files/". Everyone asks dataDir() (or one of the helpers below); nobody
// builds these paths on their own.
//
// The data folder is, in this order of preference:
//   1. the folder given with --data-dir (created when missing);
//   2. the program's own directory, when it is writable and not a system
//      folder (a copy run from its build or unpacked folder);
//   3. the per-user application data folder (created when missing) — always
//      for an installed program, even one run by root.
#include <QString>

namespace AppPaths {

// Chooses the data folder explicitly (--data-dir). Creates it when missing.
// Returns false, with the reason in *error, when it cannot be created; the
// choice is kept anyway so that the program reports writes into it.
bool setDataDir(const QString& dir, QString* error = nullptr);

// The data folder, absolute, without a trailing slash. Decided on first use
// and kept for the run.
QString dataDir();

// Decision rule behind dataDir(), for tests: explicitDir wins when not
// empty; else appDir when it is a writable directory outside the system
// folders; else fallbackDir.
// The chosen folder is created when missing.
QString resolveDataDir(const QString& explicitDir, const QString& appDir, const QString& fallbackDir);

// Why the data folder cannot keep the program's files, in Russian; empty when
// it can (it exists and is writable).
QString dataDirProblem();
// True for the system's program folders (/usr/..., /bin, /sbin), where an
// installed program lives and where it must leave no files of its own.
bool isSystemDir(const QString& dir);

QString configIniPath();  // dataDir() + "/config.ini"
QString serialIniPath();  // dataDir() + "/serial.ini"
QString windowsIniPath(); // dataDir() + "/windows.ini": where the windows' dividers were left
QString filesDir();       // dataDir() + "/Files/" (with the trailing slash)

// Forgets the decision (tests only).
void resetForTests();

}  // namespace AppPaths
