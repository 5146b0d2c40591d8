#pragma once
// The global store: device records and application state shared by all
// windows. One instance is created at start and handed to whoever needs it.
// Members carry the names the rest of the program knows them by.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include "core/archive_state.h"
#include "core/job_runner.h"
#include "common/records.h"
#include "core/journal_store.h"
#include "core/pix_store.h"
#include "core/param_store.h"
#include "core/passport_state.h"

struct TStore {
  // --- link and view state
  bool LINKED = false;         // the unit answered the last request
  bool FLAG_MIN_VIEW = true;   // start view: the start panel covers the main window
  // The store holds records of a unit or of its files (a context was shown or
  // files were loaded); the next connection the user makes clears them.
  bool UNIT_DATA = false;
  QString SDEVICE;             // serial port last used
  QString S_USER;              // user name remembered between runs
  uint16_t DEF_PAROLE = 9273;  // the service code (config.ini [access] service_code)
  // Why the service code of config.ini cannot be used; while set, no code
  // takes the unit out of service or opens the developer view.
  QString SERVICE_CODE_PROBLEM;

  // --- context (last one received) and what is derived from it
  TCONTEXT CONTEXT{};
  TCLOCK OLD_TIME{};           // clock last shown
  bool FLG_BLINK = false;
  QDateTime DATE_TIME_OLD;     // time of the last blink toggle
  int32_t VER_PO = 0;          // firmware version major*10+minor, 0 when unreadable
  int32_t OLD_VER_PO = 0;
  bool BTX = false;            // the unit is a transmitter
  bool BRX = false;            // the unit is a receiver

  // --- load flags
  bool FLAG_LOAD_PARAM = false;
  bool FLAG_LOAD_ALL = false;
  bool FLAG_LOAD_XML = false;
  bool FLAG_LOAD_BIN = false;
  bool FLAG_READ_PARAM = false;  // parameters were read from the unit
  QString XML_NAME;              // name of the XML task file handed to the XML load
  QString BIN_NAME;              // name of the BIN file handed to the BIN load (without ".bin")

  // --- read-all sequence and structure lengths
  bool FLAG_SAVE_ALL = false;
  bool FLAG_SAVE_PARAM = false;
  bool FLAG_SAVE_EVENT = false;
  bool FLAG_SAVE_EVENT_V7 = false;
  bool FLAG_SAVE_PIX = false;
  bool FLAG_NEED_SAVE_ALL = false;
  bool FLAG_CANCELED_SAVE_ALL = false;
  bool FLAG_CHECK_STRUCT = false;
  uint8_t LEN_STRS[16] = {};

  // --- parameter records, their edit copies and the editor's change marks
  TParamStore params;

  // --- measurement samples
  TPixStore PIX;

  // --- old journal reading
  int CNT_ERR_EV = 0;

  // --- event journals: lists, old ring, unpacker
  TJournalStore JOURNAL;

  // --- test and calibration answer bytes
  uint8_t TEST_ANSWER = 0;
  uint8_t CALIBR_ANSWER = 0;

  // --- passport (INFO, S_NUM) and the archive folder of the current save or load
  TPassportState PASSPORT;
  TArchiveState ARCHIVE;

  // The long job running now, if any: the one owner of "busy".
  JobRunner jobs;

  // The passport user name (USER of the passport record); the password dialog sets it.
  QString passportUser() const { return passport::fieldText(PASSPORT.INFO, IF_USER); }
  void setPassportUser(const QString& name) { passport::setFieldText(PASSPORT.INFO, IF_USER, name); }

  // Convenience: the unit's operating mode as last reported.
  uint8_t REGIME() const { return CONTEXT.REGIME; }
};
