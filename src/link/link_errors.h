#pragma once
// Russian texts for what goes wrong between the PC and the unit: a TCP
// address that refuses or does not answer, a serial device that is missing,
// busy or not a terminal, a connection that drops. The system's own text
// follows the Russian one in brackets, so nothing it said is lost.
#include <QString>

namespace linkerr {

// The reason for an errno value (positive) or a name-resolution code of
// getaddrinfo (negative), in Russian; "ошибка N" for codes it does not know.
QString reasonText(int error);

// "<what>: <reason> (<system text>)"; the bracket is left out when the
// system text is empty or says the same.
QString withReason(const QString& what, int error, const QString& systemText);

// "Не удалось подключиться к HOST:PORT: ..."
QString tcpConnectFailed(const QString& host, const QString& port, int error, const QString& systemText);
// "Не удалось открыть порт DEVICE: ..."
QString serialOpenFailed(const QString& device, int error, const QString& systemText);
// "Связь с устройством потеряна (TARGET): ..."
QString connectionLost(const QString& target, int error, const QString& systemText);

// errno behind an open error of the asynchronous port: its own code when the
// system gave none.
int asyncOpenErrno(int errorCode, int systemErrorCode);

}  // namespace linkerr
