/*
 * Turns a serial port error code into English text and builds the exception that carries it. The
 * constructor stores the text as a std::string right away, so the pointer from what() refers to
 * memory owned by the exception itself.
 */
#include "rs232/rs232_except.h"

QString rs232ErrorMessage(int32_t errorCode) {
  switch (errorCode) {
    case RS232ERRNOTEXIST: return QStringLiteral("Port does not exist");
    case RS232ERRPERMISSIONDENIED: return QStringLiteral("Permission denied");
    case RS232ERRDEVICEBUSY: return QStringLiteral("Device is busy");
    case RS232ERRSETTINGSNOTSUPPORT: return QStringLiteral("Port settings are not supported");
    case RS232ERRSIGNALPOLLNOTSUPPORT: return QStringLiteral("Signal polling are not supported");
    case RS232ERREVENTNOTCREATED: return QStringLiteral("Event not being created");
    case RS232ERRPIPENOTCREATED: return QStringLiteral("Pipe not being created");
    case RS232ERRTHREADNOTCREATED: return QStringLiteral("Thread not being created");
    // RS232ERROTHERERROR (10) lands here together with codes that have no constant, such as 0 or
    // 9.
    default: return QStringLiteral("Other error");
  }
}

ERS232OpenError::ERS232OpenError(const QString& portName, int32_t errorCode,
                                 int32_t systemErrorCode)
    : PORTNAME(portName),
      ERRORCODE(errorCode),
      SYSTEMERRORCODE(systemErrorCode),
      what_(rs232ErrorMessage(errorCode).toStdString()) {}
