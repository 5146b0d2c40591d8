#pragma once
// What the fleet database answers: the units with their visits, one unit's
// visits with the parameters changed at each, an event search across all
// units, and the archives that were refused. The same queries on SQLite and
// PostgreSQL; the words of an event search go to each one's text search.
#include <QString>
#include <vector>

#include "fleet/fleet_archive.h"

namespace fleet {

class FleetDb;

struct UnitRow {
  QString kind;       // "Tx", "Rx"
  QString serial;
  QString firmware;   // of the last visit
  QString lastVisit;  // "yyyy-MM-dd hh:mm:ss"
  int visits = 0;     // archives of the unit
};

struct ChangeRow {
  QString page, control, caption, before, after, state;  // state: differs, left_only, right_only
};

struct VisitRow {
  qint64 id = 0;
  QString visit, path, hash, firmware, engineer, problems;
  bool gone = false;
  qint64 previousId = -1;   // 0: the first visit
  QString previousPath;
  std::vector<ChangeRow> changes;
  std::vector<JournalFacts> journals;
  int pixCount = 0;
  QString pixFirst, pixLast;
};

struct EventQuery {
  QString text;         // words, all of which the event's text holds
  QString from, to;     // dates "yyyy-MM-dd" (inclusive); empty: open
  QString serial;
  int journal = -1;     // -1: every journal
  int type = 0;         // 0: every class
  int limit = 1000;
};

struct EventRow {
  qint64 archiveId = 0;
  QString kind, serial, path, visit;
  int journal = 0, number = 0;
  QString at;
  int type = 0;
  QString text;
};

struct ArchiveRow {
  qint64 id = 0;
  QString path, hash, state, reason, kind, serial, visit;
  bool gone = false;
};

// Each false return leaves the reason in *why.
bool units(FleetDb& db, std::vector<UnitRow>* out, QString* why);
// The visits of a serial number in time order (kind: one kind only, when given).
bool history(FleetDb& db, const QString& serial, const QString& kind, std::vector<VisitRow>* out, QString* why);
bool events(FleetDb& db, const EventQuery& query, std::vector<EventRow>* out, QString* why);
// Every archive, or those of one state ("ok", "refused").
bool archives(FleetDb& db, const QString& state, std::vector<ArchiveRow>* out, QString* why);

// A date typed by a user: "yyyy-MM-dd" or "dd.MM.yyyy"; empty when neither.
QString dateOf(const QString& text);

}  // namespace fleet
