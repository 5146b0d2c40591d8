#pragma once
// Constants and small helpers shared by the files of the main controller.
#include <QString>
#include <cerrno>

#include "app/catalog_request.h"
#include "app/request_catalog.h"
#include "link/request.h"

namespace mainctl_detail {


// Lamp states (TLED_SOST).
constexpr int kGray = 0;
constexpr int kRed = 1;
constexpr int kGreen = 2;
constexpr int kBlue = 3;

// Values the main window gives the link after serial.ini was read.
inline const QString kDesignTcpAddr = QStringLiteral("192.168.1.100");
inline const QString kDesignTcpPort = QStringLiteral("3000");
constexpr int kDesignTimePolling = 50;

// Largest reply the dispatcher takes and the write buffer of ONWRPARAM.
constexpr int kReplyBuffer = 1024;
constexpr int kWriteBuffer = 256;
// Consecutive unanswered old-journal pages that end the journal read.
constexpr int kEventRetries = 5;

inline const QString kTcp = QStringLiteral("TCP : порт=");

// Reads whose replies are decoded (parameters, old-journal pages,
// measurement pages, the test and calibration answer byte, the context, the
// structure lengths): a refusal of one is never taken for data.
inline bool refusalNotDecoded(const QString& id) {
  static const char* const kIds[] = {"rdParamTx", "rdParamRx",   "rdParamLn", "rdParamTcp",  "rdEvent",
                                     "rdPix",     "rdTest",      "rdCalibr",  "rdLenStruct", "rdJKI"};
  for (const char* k : kIds)
    if (id == QLatin1String(k)) return true;
  return false;
}

// Connect time-out of one automatic reconnection attempt: short, so that an
// address that does not answer costs the window no more than a blink.
constexpr int kReconnectConnectMs = 300;

// Serial errors that mean the device itself has gone (adapter pulled, the
// other end of a pseudo-terminal closed).
inline bool deviceGone(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

// Port name as the link keeps it: without the "/dev/" prefix.
inline QString bareName(const QString& port) {
  const QString p = port.trimmed();
  return p.startsWith(QLatin1String("/dev/")) ? p.mid(5) : p;
}

// Prepares a descriptor from its catalogue entry.
inline void prepare(TReq_mb& d, const char* id, int count, TEvent_Req handler) {
  if (const catalog::CatalogEntry* e = catalog::findRequest(QLatin1String(id)))
    catalog::prepare(d, *e, QLatin1String(id), e->address, uint16_t(count), std::move(handler));
}

// Sets a descriptor to the values stored with the main window.
inline void initDescriptor(TReq_mb& d, const QString& id, TMode_operate mode, uint8_t adress, uint8_t func, uint16_t count,
                    int32_t repeat, int32_t waite) {
  d.Id = id;
  d.Mode = mode;
  d.Adress = adress;
  d.Code_func = func;
  d.Beg_adress = 0;
  d.Count_byte = count;
  d.Count_repeat = repeat;
  d.Count_in_waite = waite;
}

}  // namespace mainctl_detail
