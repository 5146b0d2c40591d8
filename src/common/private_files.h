#pragma once
// The program's own files hold service codes, passports (names, phone
// numbers) and unit archives: what it creates is for its user alone.
// Folders it creates are 0700, files 0600; what already exists keeps its
// mode (the user may have opened it on purpose).
#include <QString>

namespace privatefiles {

// Creates dir with every missing parent; each folder made here gets mode
// 0700. True when dir is a folder afterwards.
bool makeDirs(const QString& dir);

// Mode 0600 for a file this program has just created (existedBefore false);
// an existing file is left alone. True when nothing failed.
bool restrictNewFile(const QString& path, bool existedBefore);

}  // namespace privatefiles
