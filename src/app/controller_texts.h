#pragma once
// Status texts of the link and the structure check, as the main window shows them.
#include <QString>

namespace mainctl {

// Panel 2 text of the TCP client's status hook for a reason code (the text
// the hook shows while the link is in TCP mode).
QString tcpStatusText(int reason, const QString& value);
// Panel 2 text of the synchronous serial port's status hook.
QString serialStatusText(int reason, const QString& value);
// "Чтение %3.3s байт" with the value text, empty when the value is empty.
QString bytesReadText(const QString& value);
// "Чтение : %3.3d байт" with the accumulated length.
QString readingProcessText(int length);
// Panel 1 text of a fault of the asynchronous port.
QString portFaultText(char threadId, const QString& funcName, int sysErrCode, bool onlyWarning);
// Message of a serial-port or socket library error: text + ", Code= " + code.
QString libraryErrorText(const QString& text, int code);

// The four texts of the structure check.
QString structCheckText(bool transmitter, bool ok);

}  // namespace mainctl
