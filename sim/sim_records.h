#pragma once
// Builders of the records the simulated unit keeps: parameters by kind and
// firmware, the Ethernet board record, structure lengths, measurement samples,
// and the unit clock.
#include <QByteArray>
#include <QtGlobal>
#include <optional>

#include "common/records.h"
#include "common/struct_lengths.h"
#include "core/pix_records.h"
#include "core/param_records.h"
#include "sim_profile.h"

// The unit's clock is local wall-clock time kept as milliseconds counted like
// UTC, so that its calendar fields come out without any time-zone rule.
TCLOCK clockFromMs(qint64 unitMs);
// The clock as milliseconds; nothing when the fields are not a real date and time.
std::optional<qint64> msFromClock(const TCLOCK& clock);

// Transfer block (configuration zero-padded to 32 bytes, then commands) with
// sensible values; fields the firmware does not know are 0. Length = paramBlockCount().
QByteArray buildParamBlock(const SimProfile& profile);
// Local-network record, 13 bytes (fields the firmware does not know are 0);
// empty for firmware without a local network.
QByteArray buildLocalNet(const SimProfile& profile);
// Ethernet board record.
TPARAMTCP buildParamTcp();
// Structure lengths as the firmware reports them (record length + 1).
TLENGTHSTRUCTS buildStructLengths(const SimProfile& profile);
// Measurement sample number index+1 stamped at unitMs, with its CRC.
TPIX buildSample(int index, qint64 unitMs, SimKind kind);
