#pragma once
// A small INI file with typed defaults, in the form the program's settings
// files use: "[section]" lines, "key=value" lines, UTF-8, booleans as 0/1.
// Reading never fails: a missing or unreadable file, garbage lines and
// unparsable values give the caller's defaults. Keys keep their first-seen
// order, so a rewritten file looks like the one read.
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(const QString& path) { load(path); }

  // Replaces the contents with the whole file's; false when it could not be
  // read or is not a regular file (a FIFO, a device or a folder is never
  // opened for reading), with the reason in lastError().
  bool load(const QString& path);
  // Writes the whole file via a temporary file beside it and a rename; false
  // on failure (also when the target exists and is not a regular file), with
  // the reason in lastError().
  bool save(const QString& path);
  QString lastError() const { return error_; }

  bool contains(const QString& section, const QString& key) const;
  QString readString(const QString& section, const QString& key, const QString& def) const;
  int readInteger(const QString& section, const QString& key, int def) const;
  bool readBool(const QString& section, const QString& key, bool def) const;

  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

 private:
  struct Entry { QString key, value; };
  struct Section { QString name; std::vector<Entry> entries; };
  const Entry* find(const QString& section, const QString& key) const;
  std::vector<Section> sections_;
  QString error_;
};
