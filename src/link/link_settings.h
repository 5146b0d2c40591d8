#pragma once
// The link's settings file serial.ini: serial line, TCP endpoint and polling
// period. Reading never fails: a missing file, section or key, and a value
// that cannot be used, give the defaults below.
#include <QString>

struct LinkSettings {
  int Baud = 9600;
  int Databits = 8;
  int Stopbits = 2;  // 0 one, 1 one and a half, 2 two
  char Parity = 'E';  // 'N', 'O', 'E', 'M' or 'S'
  bool Hardwarefl = false;
  bool Softwarefl = false;
  QString TcpAddr = QStringLiteral("127.0.0.1");
  QString TcpPort = QStringLiteral("7778");
  QString PortName = QStringLiteral("ttyUSB0");  // without the "/dev/" prefix
  int Time_polling = 50;  // ms
};

// Whether the character is a parity letter the serial port takes.
bool isValidParity(char parity);

// Replaces every value that cannot be used by its default: a speed the
// serial port cannot be set to, data bits outside 5..8, a stop-bit code other
// than 0..2, an unknown parity letter (lower case is taken as upper case), a
// polling period outside 1..60000 ms, a TCP port outside 1..65535 and empty
// texts.
LinkSettings sanitized(LinkSettings s);

// Reads serial.ini ([serial], [tcpip], [timer]); see LinkSettings for defaults.
LinkSettings loadSerialIni(const QString& path);
// Writes every key (booleans as 0/1, parity as one character), keeping other
// keys the file already has. False when the file could not be written.
bool saveSerialIni(const QString& path, const LinkSettings& s);
