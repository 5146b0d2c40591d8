#pragma once
// The archive routines: folders with their parents, packing a folder into a
// ZIP archive (deflate), unpacking an archive into a folder with the CP866
// rename of entry names written by other archivers, and deleting a folder.
//
// Unpacking never writes outside its target folder: entries with an absolute
// name or a ".." element, and symbolic links, are skipped. An archive holding
// an entry larger than the limit is refused whole: by the size its directory
// gives before anything is written, and by the bytes counted while inflating,
// since the directory may lie.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace archive {

// Creates the folder with every missing parent. False, with the reason in
// *error, when it cannot be made (a file stands in the way, no permission).
bool FORCEDIRS(const QString& dir, QString* error = nullptr);

struct PackResult {
  bool ok = false;     // the archive was written, or there was nothing to pack
  int entries = 0;     // files packed; 0: no archive was written
  QString error;       // why packing failed
};

// Packs every file below `folder` (any depth) into the new archive `zipPath`,
// entry names relative to the folder's parent ("Params_X/Param_tx.br").
// A missing or empty folder writes nothing (ok, entries 0).
PackResult packFolder(const QString& zipPath, const QString& folder);
// The classic form: true when written or nothing to pack.
bool ZIPFOLDERONLY(const QString& FILENAME, const QString& UNPACKPATH, QString* error = nullptr);

// Largest entry unpacked (uncompressed bytes), and the most entries an
// archive may list; an archive beyond either is refused at the first.
constexpr qint64 kMaxEntrySize = 64LL * 1024 * 1024;
constexpr qint64 kMaxEntries = 10000;
// No entry of an archive of a unit has a longer name or lies deeper; an
// archive with one is refused before anything is written. Folder entries
// count against kMaxEntries like files.
constexpr int kMaxEntryNameBytes = 1024;
constexpr int kMaxEntryDepth = 32;

// Which entries to unpack, by raw stored name (a folder is made only for
// the files accepted in it).
using EntryFilter = std::function<bool(const QByteArray& rawName)>;

struct UnpackResult {
  bool ok = false;
  // The file or the target folder is missing: nothing happened, no error text.
  bool missing = false;
  // Why the archive was not unpacked (in Russian): not a ZIP, damaged, an
  // entry over the limit, a file that could not be written.
  QString error;
  QStringList skipped;   // entries left out because they would leave the folder
  int files = 0;         // files written
};

// Unpacks `zipPath` into the existing folder `folder` and converts the last
// element of every entry name from CP866, except names that are ASCII,
// marked as UTF-8, or valid UTF-8. The archive is only read.
// Only the entries `wanted` accepts are unpacked and counted against the
// limits (all when no filter); maxTotalSize caps their sum (negative: none).
UnpackResult unpackArchive(const QString& zipPath, const QString& folder, qint64 maxEntrySize = kMaxEntrySize,
                           const EntryFilter& wanted = {}, qint64 maxTotalSize = -1);
// An archive read in place: its directory checked as unpackArchive checks it
// (the entries `counted` accepts count against the limits), then single
// files read into memory by their stored names, each inflated no further
// than maxEntrySize and all together no further than maxTotalSize. Nothing
// is written; the archive stays open (read-only) until the reader goes.
class ZipReader {
 public:
  explicit ZipReader(const QString& zipPath, const EntryFilter& counted = {}, qint64 maxEntrySize = kMaxEntrySize,
                     qint64 maxTotalSize = -1);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool ok() const { return za_ != nullptr; }
  bool missing() const { return missing_; }
  // Why the archive is not read (in Russian), as unpackArchive says it.
  const QString& error() const { return error_; }
  // The stored names of the files counted, in the archive's order: no
  // folders, nothing unpacking would leave out (links, names leaving the folder).
  const QList<QByteArray>& files() const { return files_; }
  // One file's bytes; false with the reason ("файл отсутствует" for a name
  // not in files()) when it cannot be read whole within the limits.
  bool read(const QByteArray& rawName, QByteArray* data, QString* error);

 private:
  void* za_ = nullptr;  // zip_t
  bool missing_ = false;
  QString error_;
  QList<QByteArray> files_;
  QHash<QByteArray, quint64> index_;
  qint64 maxEntrySize_;
  qint64 budget_;
  qint64 maxTotalSize_;
};

bool UNPACKFILES(const QString& FILENAME, const QString& UNPACKPATH, QString* error = nullptr);

// The reason of a libzip error in Russian (the common ones translated, the
// others in libzip's words); systemError is the errno libzip kept, or 0.
QString zipErrorRussian(int zipError, int systemError = 0);
// An errno in Russian (the common ones translated).
QString systemErrorRussian(int err);

// A stored entry name as text: UTF-8 when it is, else CP866 (as messages
// show it and as an unpacked folder is named).
QString storedNameText(const QByteArray& raw);

// The last element of a path converted from CP866 to UTF-8 (a trailing
// separator stays with it); the part before it is kept as it is.
QByteArray ENDPATHCP866TOUTF8(const QByteArray& ATEXT);

// Deletes the folder with everything in it; false when it does not exist or
// could not be deleted.
bool DELETEDIRWITHFILES(const QString& DIRNAME);

}  // namespace archive
