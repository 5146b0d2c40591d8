#pragma once
// Parameter files (".br"): one small file of raw record bytes per entry of
// STR_FILENAME, no header. Which records a file holds depends on its base
// name and on the firmware version in force (old configuration layouts up
// to 5.1). SAVEPARAM / LOADPARAM write and read one file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Base names of the parameter files, in saving and loading order.
inline constexpr int STR_FILENAME_COUNT = 7;
extern const char* const STR_FILENAME[STR_FILENAME_COUNT];

// Where a record lies in memory.
struct RecordSpan {
  uint8_t* data = nullptr;
  int size = 0;
};

// The records the files are made of.
struct ParamRecordSet {
  RecordSpan CONTEXT;           // 44
  RecordSpan PARAMCONFTX;       // 28
  RecordSpan PARAMCONFTX_OLD;   // 24
  RecordSpan PARAMCOMMTX;       // 113
  RecordSpan PARAMCONFRX;       // 24
  RecordSpan PARAMCONFRX_OLD;   // 20
  RecordSpan PARAMCOMMRX;       // 175
  RecordSpan PARAMLN;           // 13
  RecordSpan PARAMTCP;          // 18
  RecordSpan INFO;              // 3825
};

template <class T>
RecordSpan spanOf(T& record) {
  return {reinterpret_cast<uint8_t*>(&record), int(sizeof(T))};
}

struct TStore;
// The store's records: the parameters read from the unit, or with editCopies
// the editor's copies that a write sends (the Ethernet board record has no
// copy of its own), with the context and the passport.
ParamRecordSet storeRecordSet(TStore& store, bool editCopies = false);

namespace paramfiles {

enum class Kind { None, Tx, Rx, Ln, Tcp, Context, Info };

// Kind of a file by its base name: the first of "Param_tx", "Param_rx",
// "Param_ln", "Param_tcp", "Zarnik_context", "Info" it contains.
Kind kindOf(const QString& baseName);
// The records of a file, in file order.
std::vector<RecordSpan> layout(Kind kind, int verPo, const ParamRecordSet& records);
// Size of a file; 0 for Kind::None.
int fileSize(Kind kind, int verPo, const ParamRecordSet& records);

// Whether a base name applies to the unit (transmitter / receiver records,
// local network from 5.2, Ethernet board from 7.0).
bool selected(const QString& baseName, bool BTX, bool BRX, int verPo);
// The name-list piece of a base name: the text after its first "_" and ", ".
QString listPiece(const QString& baseName);
// What the files of the base names hold, as a sentence after `verb`:
// "Прочитаны: параметры Tx, локальной сети, ПКД, контекст и паспорт".
QString listSentence(const QString& verb, const QStringList& baseNames);

}  // namespace paramfiles

// Writes `folder` + baseName + ".br" (folder made with its parents). False,
// with the reason in *error, when the name matches no kind (the file is then
// left empty) or a write fails.
bool SAVEPARAM(const QString& folder, const QString& baseName, int verPo, const ParamRecordSet& records,
               QString* error = nullptr);
// Reads the file into the records. False when it is missing, the name
// matches no kind, or its size differs from the layout for verPo; the
// records are then unchanged and *why (when given) tells the reason.
bool LOADPARAM(const QString& folder, const QString& baseName, int verPo, const ParamRecordSet& records,
               QString* why = nullptr);
// The same for the bytes of such a file read elsewhere (an archive's entry).
bool loadParamBytes(const QByteArray& bytes, const QString& baseName, int verPo, const ParamRecordSet& records,
                    QString* why = nullptr);
