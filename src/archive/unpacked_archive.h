#pragma once
// An archive unpacked for loading. Every load of an archive - "Загрузить
// всё", the single parameter, journal and measurement loads, and
// zarnik-cli show - unpacks into a private temporary folder of its own
// (mode 0700, under the system's temporary folder), never beside the
// archive, and removes only that folder when done. The archive is only read.
//
// Only the record files (".br") are unpacked, as nothing reads the rest;
// an archive listing more than 10 000 entries, or whose record files are
// over 64 MiB (each or together), is refused at the first such limit.
//
// The records folder is where the archive's files lie: the folder named
// after the archive when the archive holds one (the program packs its
// folders so), else the only folder at its top, else the private folder.
#include <QString>
#include <QStringList>
#include <memory>

#include "archive/archive_zip.h"

class QTemporaryDir;

namespace archive {

class UnpackedArchive {
 public:
  // Unpacks zipPath; look at ok() for the outcome.
  explicit UnpackedArchive(const QString& zipPath);
  ~UnpackedArchive();  // removes the private folder, when still there
  UnpackedArchive(const UnpackedArchive&) = delete;
  UnpackedArchive& operator=(const UnpackedArchive&) = delete;

  bool ok() const { return ok_; }
  const QString& archive() const { return archive_; }
  // Why the archive was not unpacked, in Russian ("Не ZIP архив",
  // "запись «…» больше 64 МиБ", "файл не найден", ...).
  const QString& reason() const { return reason_; }
  // The box of a failed load: "Ошибка распаковки файла в окна ППО." with
  // the archive and the reason on the lines after it.
  QString failureText() const;
  // Entries left out because they would have left the folder (absolute
  // names, "..", symbolic links).
  const QStringList& skipped() const { return skipped_; }
  // The warning about them, naming the archive; empty when none.
  QString skippedText() const;

  // The records folder, ending in "/"; empty when not unpacked.
  const QString& folder() const { return folder_; }
  // The private folder itself (no trailing "/"); empty when none was made.
  const QString& privateFolder() const { return private_; }

  // Removes the private folder with everything in it now. True when it is
  // gone (or was never made).
  bool remove();

 private:
  QString archive_;
  QString reason_;
  QStringList skipped_;
  QString folder_;
  QString private_;
  std::unique_ptr<QTemporaryDir> dir_;
  bool ok_ = false;
};

// The record files of an archive read in place, for a reader that needs a
// few of them (the parameter files of a comparison): nothing is unpacked,
// only the files asked for are inflated. The archive is checked and capped
// as UnpackedArchive checks it, and the records folder is the one it would
// unpack them into.
class ArchiveRecords {
 public:
  explicit ArchiveRecords(const QString& zipPath);

  bool ok() const { return zip_.ok(); }
  // Why the archive is not read, as UnpackedArchive::reason() says it.
  const QString& reason() const { return zip_.error(); }
  // The bytes of one file of the records folder ("Param_tx.br"); false with
  // the reason ("файл отсутствует") when it is not there or cannot be read.
  bool read(const QString& fileName, QByteArray* data, QString* why);

 private:
  ZipReader zip_;
  QByteArray prefix_;  // the records folder's stored name with its "/", or empty
};

// The archive's folder as the messages name it: the archive's path without
// ".zip", with "/" (where the old way of unpacking put the files).
QString shownFolder(const QString& zipPath);

}  // namespace archive
