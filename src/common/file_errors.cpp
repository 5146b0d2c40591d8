/*
 * Turns file errors into Russian messages from two sources: Qt's error code with Qt's own text,
 * and a plain errno value. Neither function keeps state, and each has a default branch, so a code
 * not listed still gives a readable message. IniFile uses errnoText() for its raw open and read
 * calls and text() for QSaveFile.
 */
#include "common/file_errors.h"

#include <cerrno>
#include <cstring>

namespace fileerr {

// The code picks the sentence and systemText only adds detail: WriteError with "No space left on
// device" gives "ошибка записи файла (No space left on device)".
QString text(QFileDevice::FileError error, const QString& systemText) {
  QString t;
  switch (error) {
    case QFileDevice::NoError: t = QStringLiteral("ошибка файла"); break;
    case QFileDevice::ReadError: t = QStringLiteral("ошибка чтения файла"); break;
    case QFileDevice::WriteError: t = QStringLiteral("ошибка записи файла"); break;
    case QFileDevice::FatalError: t = QStringLiteral("неустранимая ошибка файла"); break;
    case QFileDevice::ResourceError: t = QStringLiteral("не хватает места на диске или памяти"); break;
    case QFileDevice::OpenError: t = QStringLiteral("файл не открывается"); break;
    case QFileDevice::AbortError: t = QStringLiteral("работа с файлом прервана"); break;
    case QFileDevice::TimeOutError: t = QStringLiteral("истекло время ожидания файла"); break;
    case QFileDevice::RemoveError: t = QStringLiteral("файл не удаляется"); break;
    case QFileDevice::RenameError: t = QStringLiteral("файл не переименовывается"); break;
    case QFileDevice::PositionError: t = QStringLiteral("ошибка позиционирования в файле"); break;
    case QFileDevice::ResizeError: t = QStringLiteral("размер файла не меняется"); break;
    case QFileDevice::PermissionsError: t = QStringLiteral("нет доступа к файлу"); break;
    case QFileDevice::CopyError: t = QStringLiteral("файл не копируется"); break;
    default: t = QStringLiteral("ошибка файла"); break;
  }
  const QString sys = systemText.trimmed();
  // "Unknown error" is what QIODevice::errorString() returns when no reason was set, so it counts
  // as no text.
  if (!sys.isEmpty() && sys != QLatin1String("Unknown error")) t += QStringLiteral(" (") + sys + QLatin1Char(')');
  return t;
}

// The caller must take errno before another library call can overwrite it.
QString errnoText(int err) {
  switch (err) {
    case 0: return QString();
    case ENOENT: return QStringLiteral("файл или папка не найдены");
    case EACCES:
    case EPERM: return QStringLiteral("нет доступа");
    case ENOSPC: return QStringLiteral("нет места на диске");
    case EDQUOT: return QStringLiteral("превышена дисковая квота");
    case EROFS: return QStringLiteral("файловая система только для чтения");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case EISDIR: return QStringLiteral("это папка, а не файл");
    case ENOTDIR: return QStringLiteral("часть пути не является папкой");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя");
    case ENOMEM: return QStringLiteral("недостаточно памяти");
    case EEXIST: return QStringLiteral("файл уже существует");
    case EBUSY: return QStringLiteral("файл занят");
    case EMFILE:
    case ENFILE: return QStringLiteral("открыто слишком много файлов");
    default:
      // The system text goes in last, so a "%1" inside it is not taken for a placeholder.
      // strerror() answers in the locale's encoding, hence fromLocal8Bit().
      return QStringLiteral("системная ошибка %1 (%2)").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
  }
}

}  // namespace fileerr
