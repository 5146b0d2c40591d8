#pragma once
// The XML configuration file: root element "CONFIG", every value an
// attribute addressed by a path group/.../name. One table of paths drives
// both the writer and the reader.
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <span>
#include <vector>

#include "params/config_records.h"

namespace configxml {

// How a value is written as attribute text.
enum class Encoding {
  Number,    // decimal text of a byte or a 16-bit field
  ByteList,  // ARRTOTEXT: every byte in decimal followed by ";"
  Text,      // a passport string as it is
};

// Which record of TConfigRecords a path addresses.
enum class Record { Context, ConfTx, CommTx, ConfRx, CommRx, Ln, Tcp, Info };

struct PathEntry {
  QString path;       // "context/clock/hour"
  Record record;
  int offset;         // byte offset in the record (Info: the field index)
  int size;           // bytes (Number: 1 or 2; ByteList: array length; Text: unused)
  Encoding encoding;
};

// Every path of the file in the order it is written.
const std::vector<PathEntry>& pathTable();

// "1;0;255;7;" for the bytes 1, 0, 255, 7.
QString ARRTOTEXT(const uint8_t* bytes, int n);
// Reads up to n numbers separated by ";" into bytes: each text before the
// next ";" as decimal (0 when unreadable, low 8 bits kept); stops when no
// ";" is left, the rest keeps its values. The text is cut to 255 characters
// first.
void TEXTTOARR(const QString& text, uint8_t* bytes, int n);
// A number attribute: decimal, 0 when unreadable or missing.
uint32_t textToNumber(const QString& text);

// Result of a file operation: ok, or the reason (with line and column for
// an XML syntax error).
struct FileResult {
  bool ok = false;
  bool missing = false;  // reading: the file does not exist
  QString error;
  // Reading: loaded, with something the engineer should know (a firmware
  // version newer than the program knows).
  QString warning;
  // Reading: the file is a generated task template (its comment says so).
  bool isTemplate = false;
};

// Largest XML file read (a real one is a few kilobytes) and the deepest
// nesting of elements taken (a real one nests 3 deep).
inline constexpr qint64 XML_MAX_FILE_SIZE = 16LL * 1024 * 1024;
inline constexpr int XML_MAX_DEPTH = 32;

// Writes every path of the table into fileName. An existing well-formed
// file with root "CONFIG" is updated: elements and attributes not in the
// table stay as they are. The file is replaced in one step (a failed write
// leaves the old file).
// A new file made as a template (the task files made without a unit) carries
// kTemplateText as a comment before its root.
FileResult WRITEXMLCFG(const QString& fileName, const TConfigRecords& rec, bool asTemplate = false);

// What a template says of itself (its comment, and the editor's panel when
// one is loaded).
inline const char* const kTemplateText = "Шаблон: значения по умолчанию, проверьте адреса";

// Reads every path of the table from fileName into rec; the passport
// strings only when readInfo. All or nothing: on any failure rec is left
// exactly as it was. Refused: a file over XML_MAX_FILE_SIZE (before it is
// read), nesting deeper than XML_MAX_DEPTH, a syntax or encoding error
// (with its line and column), a root other than "CONFIG", a firmware
// version the program does not know.
FileResult READXMLCFG(const QString& fileName, TConfigRecords& rec, bool readInfo = true);

// The same on document text, for callers that already hold the bytes.
FileResult readXmlConfigData(const QByteArray& data, TConfigRecords& rec, bool readInfo = true);

}  // namespace configxml
