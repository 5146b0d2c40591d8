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

// The private folders of the program's runs (unpacked archives of the
// window, zarnik-cli's working folders) in tmpDir that a run killed before
// its end left behind: those of this user last changed more than maxAgeSecs
// ago are removed, never through a link. Returns how many went.
int removeStaleRunFolders(const QString& tmpDir, qint64 maxAgeSecs = 24 * 3600);

// While it lives, files created by code that takes its mode from the umask
// (libzip's archives) are 0600 from their first byte. The umask is the
// process's: held only around a write on the thread that owns the files.
class OwnerOnlyUmask {
 public:
  OwnerOnlyUmask();
  ~OwnerOnlyUmask();
  OwnerOnlyUmask(const OwnerOnlyUmask&) = delete;
  OwnerOnlyUmask& operator=(const OwnerOnlyUmask&) = delete;

 private:
  unsigned saved_;
};

}  // namespace privatefiles
