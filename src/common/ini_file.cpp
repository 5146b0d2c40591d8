#include "common/ini_file.h"
#include "common/file_errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace {

// Reads the whole of a regular file. Anything else (a FIFO, a device, a
// folder) is not read at all: opening a FIFO for reading would wait for a
// writer, and a device may never end. The file is opened without waiting and
// checked before a byte is read.
bool readRegularFile(const QString& path, QByteArray* data, QString* error) {
  const QByteArray p = QFile::encodeName(path);
  const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = fileerr::errnoText(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = QStringLiteral("это не обычный файл");
    ::close(fd);
    return false;
  }
  data->clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data->append(buf, int(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = fileerr::errnoText(errno);
      ::close(fd);
      return false;
    }
    break;
  }
  ::close(fd);
  return true;
}

}  // namespace

bool IniFile::load(const QString& path) {
  sections_.clear();
  QByteArray data;
  if (!readRegularFile(path, &data, &error_)) return false;
  error_.clear();
  // Read whole: a long line must not hide the keys after it.
  const QString text = QString::fromUtf8(data);
  Section* cur = nullptr;
  for (QString line : text.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      const int end = line.indexOf(']');
      if (end < 0) { cur = nullptr; continue; }
      const QString name = line.mid(1, end - 1).trimmed();
      cur = nullptr;
      for (auto& s : sections_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) cur = &s;
      if (!cur) { sections_.push_back({name, {}}); cur = &sections_.back(); }
      continue;
    }
    const int eq = line.indexOf('=');
    if (!cur || eq <= 0) continue;  // garbage line or a key outside any section
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    bool replaced = false;
    for (auto& e : cur->entries)
      if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = value; replaced = true; }
    if (!replaced) cur->entries.push_back({key, value});
  }
  return true;
}

bool IniFile::save(const QString& path) {
  QString text;
  for (const auto& s : sections_) {
    if (!text.isEmpty()) text += '\n';
    text += '[' + s.name + "]\n";
    for (const auto& e : s.entries) text += e.key + '=' + e.value + '\n';
  }
  // Never written into a FIFO or a device (the write could wait forever).
  const QFileInfo target(path);
  if (target.exists() && !target.isFile()) {
    error_ = QStringLiteral("это не обычный файл");
    return false;
  }
  // Written beside the target and renamed over it: a crash or a full disk
  // leaves the old file as it was.
  // A settings file may hold the service code: a new one is for its user
  // alone (0600); an existing one keeps its mode.
  const bool existed = target.exists();
  QSaveFile f(path);
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly) ||
      (!existed && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
      f.write(text.toUtf8()) < 0 || !f.commit()) {
    error_ = fileerr::text(f);
    return false;
  }
  error_.clear();
  return true;
}

const IniFile::Entry* IniFile::find(const QString& section, const QString& key) const {
  for (const auto& s : sections_) {
    if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
    for (const auto& e : s.entries)
      if (e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
  }
  return nullptr;
}

bool IniFile::contains(const QString& section, const QString& key) const { return find(section, key) != nullptr; }

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
  const Entry* e = find(section, key);
  return e ? e->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
  const Entry* e = find(section, key);
  if (!e) return def;
  bool ok = false;
  const int v = e->value.toInt(&ok);
  return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
  const Entry* e = find(section, key);
  if (!e) return def;
  const QString v = e->value.toLower();
  if (v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n != 0 : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  // Line breaks would split the entry; they never belong in a settings value.
  QString v = value;
  v.replace('\r', ' ').replace('\n', ' ');
  Section* sec = nullptr;
  for (auto& s : sections_)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) sec = &s;
  if (!sec) { sections_.push_back({section, {}}); sec = &sections_.back(); }
  for (auto& e : sec->entries)
    if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = v; return; }
  sec->entries.push_back({key, v});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}
