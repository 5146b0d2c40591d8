/*
 * Reads, checks and writes the link's settings through IniFile, with a default-constructed
 * LinkSettings as the source of fallbacks. Loading gathers the raw values and passes them through
 * sanitized() before returning them; saving writes the struct as it stands, with only parity
 * checked. Both directions share the section names below, so what is saved is found again on load.
 */
#include "link/link_settings.h"

#include "common/ini_file.h"
#include "link/transport_serial.h"

namespace {
const char kSerial[] = "serial";
const char kTcp[] = "tcpip";
const char kTimer[] = "timer";
}  // namespace

bool isValidParity(char parity) {
  switch (parity) {
    case 'N': case 'O': case 'E': case 'M': case 'S': return true;
    default: return false;
  }
}

// Each field is judged by itself, so one bad value does not reset the others.
LinkSettings sanitized(LinkSettings s) {
  const LinkSettings def;
  if (!SerialTransport::isSupportedBaud(s.Baud)) s.Baud = def.Baud;
  if (s.Databits < 5 || s.Databits > 8) s.Databits = def.Databits;
  if (s.Stopbits < 0 || s.Stopbits > 2) s.Stopbits = def.Stopbits;
  // Must come before the check below, which knows capitals only: 'n' becomes 'N' and is kept.
  if (s.Parity >= 'a' && s.Parity <= 'z') s.Parity = char(s.Parity - 'a' + 'A');
  if (!isValidParity(s.Parity)) s.Parity = def.Parity;
  if (s.Time_polling < 1 || s.Time_polling > 60000) s.Time_polling = def.Time_polling;
  s.TcpAddr = s.TcpAddr.trimmed();
  if (s.TcpAddr.isEmpty()) s.TcpAddr = def.TcpAddr;
  bool ok = false;
  // The port is rebuilt from the parsed number, which also normalises it: " 0502 " becomes "502",
  // while "70000" or "abc" gives the default.
  const int port = s.TcpPort.trimmed().toInt(&ok);
  s.TcpPort = (ok && port >= 1 && port <= 65535) ? QString::number(port) : def.TcpPort;
  s.PortName = s.PortName.trimmed();
  if (s.PortName.isEmpty()) s.PortName = def.PortName;
  return s;
}

LinkSettings loadSerialIni(const QString& path) {
  const LinkSettings def;
  IniFile ini(path);
  LinkSettings s;
  s.PortName = ini.readString(kSerial, "portname", def.PortName);
  s.Baud = ini.readInteger(kSerial, "Baud", def.Baud);
  s.Databits = ini.readInteger(kSerial, "databits", def.Databits);
  s.Stopbits = ini.readInteger(kSerial, "stopbits", def.Stopbits);
  // Words work as well as letters: "none" yields 'n', which sanitized() turns into 'N'.
  const QString parity = ini.readString(kSerial, "parity", QString(QChar::fromLatin1(def.Parity)));
  // The first character counts; an empty value keeps the default.
  if (!parity.isEmpty() && parity.at(0).unicode() < 128) s.Parity = char(parity.at(0).unicode());
  else if (!parity.isEmpty()) s.Parity = '?';  // not a letter of ours: default below
  s.Hardwarefl = ini.readBool(kSerial, "hardwarefl", def.Hardwarefl);
  s.Softwarefl = ini.readBool(kSerial, "softwarefl", def.Softwarefl);
  s.TcpAddr = ini.readString(kTcp, "ipaddr", def.TcpAddr);
  s.TcpPort = ini.readString(kTcp, "ipport", def.TcpPort);
  s.Time_polling = ini.readInteger(kTimer, "timepolling", def.Time_polling);
  return sanitized(s);
}

bool saveSerialIni(const QString& path, const LinkSettings& s) {
  IniFile ini;
  // Has to precede the writes, so that they replace the values just read.
  ini.load(path);  // keeps keys of others; a missing file is simply created
  ini.writeString(kSerial, "portname", s.PortName);
  ini.writeInteger(kSerial, "Baud", s.Baud);
  ini.writeInteger(kSerial, "databits", s.Databits);
  ini.writeInteger(kSerial, "stopbits", s.Stopbits);
  // Parity is a raw char, so one outside the five letters is stored as 'E'.
  ini.writeString(kSerial, "parity", QString(QChar::fromLatin1(isValidParity(s.Parity) ? s.Parity : 'E')));
  ini.writeBool(kSerial, "hardwarefl", s.Hardwarefl);
  ini.writeBool(kSerial, "softwarefl", s.Softwarefl);
  ini.writeString(kTcp, "ipaddr", s.TcpAddr);
  ini.writeString(kTcp, "ipport", s.TcpPort);
  ini.writeInteger(kTimer, "timepolling", s.Time_polling);
  return ini.save(path);
}
