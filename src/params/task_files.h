#pragma once
// Task files of the offline dialog: for each version of unit it offers
// ("ZOD Tx ВЧ" … "ZOD Rx секция расширения") an XML configuration file
// "<version>.xml" in the archive root, made on first use from the field
// table's defaults when it is not there, so that "создать файл с заданием"
// always opens the editor.
//
// The defaults: the unit kind of the entry with firmware 7.0 (the newest);
// the channel of the entry (ВЧ: "ВЧ-ЗАРНИК", ВОЛС, НЧ; the extension section:
// "ВЧ-ЗАРНИК" with "Режим 64 команды" on, "Расширен." for a receiver);
// every other field the value the editor takes from an empty control: a
// number's default brought into its range, the first item of a list, "КЧ1",
// no commands checked, the Ethernet board's fallback addresses; COM232 1;
// the passport empty.
#include <QString>

#include "params/config_records.h"

namespace taskfiles {

// Index of an entry of the offline dialog's list, -1 for any other text.
int offlineIndex(const QString& name);
// The records of the task file of entry index (0..7).
TConfigRecords defaults(int index);
// Makes "<filesDir>/<entry>.xml" from the defaults when it does not exist.
// False with the reason when it could not be written.
bool ensure(const QString& filesDir, int index, QString* error = nullptr);

}  // namespace taskfiles
