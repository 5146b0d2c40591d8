#pragma once
// Journal files: the version-7 file (three journals) and the old file (the
// 128-slot ring), exact little-endian byte layouts, and both text exports.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/journal_store.h"

// Caption written at the top of the text exports.
QString journalExportCaption();

// Date-time as a day count since 30 December 1899 (fraction: time of day) and back.
// An invalid date-time gives NaN, and NaN (or a count far out of range) an
// invalid date-time.
double dateTimeToDays(const QDateTime& dt);
QDateTime daysToDateTime(double days);

// ---- version-7 file
int32_t GET_EVENTS_SIZE_V7(const TJournalStore& j);
// "events_v7_tx.br", "events_v7_rx.br", "events_v7.br".
QString eventsV7BaseName(bool btx, bool brx);
// The file bytes of the three read journals.
QByteArray eventsV7FileBytes(const TJournalStore& j, int32_t ver, const QDateTime& now);
bool WRITEEVENTSTOFILE_V7(const TJournalStore& j, const QString& fileName, int32_t ver,
                          const QDateTime& now = QDateTime::currentDateTime());

enum class TJournalLoad { Ok, Missing, Refused };
// Largest version-7 journal file taken: three journals of at most 65 536
// events each (no unit keeps more). A larger file is refused before it is read.
constexpr int MAX_EVENTS_V7_PER_JOURNAL = 65536;
constexpr qint64 MAX_EVENTS_V7_FILE_SIZE = 40 + qint64(SIZE_EVENT) * MAX_PAGE_EV * MAX_EVENTS_V7_PER_JOURNAL;
// Fills EVENTSREAD and the combined file list. A page number out of order
// leaves the lists filled so far; a file that ends before what it declares
// leaves all file lists empty. A refused file's reason goes to *why.
TJournalLoad READEVENTSFROMFILE_V7(TJournalStore& j, const QString& fileName, int32_t& ver, QDateTime& dt,
                                   QString* why = nullptr);

// ---- old file
constexpr int32_t OLD_EVENTS_FILE_SIZE = 2072;
int32_t GET_EVENTS_SIZE();  // 2096
QString eventsOldBaseName(bool btx, bool brx);  // "events_tx", "events_rx", "events"
QByteArray eventsOldFileBytes(const TJournalStore& j, int32_t ver, uint8_t tail, bool btx, bool brx,
                              const QDateTime& now);
bool WRITEEVENTSTOFILE(const TJournalStore& j, const QString& fileName, int32_t ver, uint8_t tail, bool btx,
                       bool brx, const QDateTime& now = QDateTime::currentDateTime());
// Fills EVENTSY. The tail is stored and both kind flags cleared before the
// kind is checked, as the unit's archive tools expect.
TJournalLoad READEVENTSFROMFILE(TJournalStore& j, const QString& fileName, int32_t& ver, QDateTime& dt,
                                uint8_t& tail, bool& btx, bool& brx, QString* why = nullptr);

// ---- text exports (UTF-8, LF)
// The date line names the day and the month in Russian.
QStringList textEventsV7Lines(const TJournalStore& j, int32_t ver, const QString& caption, const QDateTime& now);
bool WRITETEXTEVENTS_V7(const QString& dirName, const QString& fileName, const TJournalStore& j, int32_t ver,
                        const QString& caption, const QDateTime& now = QDateTime::currentDateTime());
QStringList textEventsOldLines(const TJournalStore& j, int32_t ver, const QString& caption, bool btx, bool brx,
                               const QDateTime& now);
bool WRITETEXTEVENTS(const QString& dirName, const QString& fileName, const TJournalStore& j, int32_t ver,
                     const QString& caption, bool btx, bool brx,
                     const QDateTime& now = QDateTime::currentDateTime());
