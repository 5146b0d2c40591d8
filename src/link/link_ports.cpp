/*
 * Connects the link engine to its serial and TCP transports and carries the connection settings
 * between the engine and the ini file. The constructor loads the settings and registers the two
 * serial transports; a TCP client is registered only when a connection is opened. Opening and
 * closing both go by the link's current mode, so a port has to be closed before the mode is
 * changed. The link holds plain pointers to these transports, so each is unregistered before it is
 * destroyed.
 */
#include "link/link_ports.h"

namespace {
// Speeds outside the list fall back to 9600: 14400, for example, opens the port at 9600.
TRS232EnumBaudRate asyncSpeedFor(int baud) {
  switch (baud) {
    case 1200: return br001200;
    case 2400: return br002400;
    case 4800: return br004800;
    case 9600: return br009600;
    case 19200: return br019200;
    case 38400: return br038400;
    case 57600: return br057600;
    case 115200: return br115200;
    default: return br009600;
  }
}
}  // namespace

LinkPorts::LinkPorts(TLink_mb& link, const QString& serialIniPath, QObject* parent)
    : QObject(parent), link_(link), iniPath_(serialIniPath) {
  if (!iniPath_.isEmpty()) applySettings(loadSerialIni(iniPath_));
  link_.setModeTransport(TLink_mb::ioNormal, &SER);
  link_.setModeTransport(TLink_mb::ioEvents, &S_RSV);
  S_RSV.writeData = [this](const QByteArray& frame) { return COM.WRITEDATA(frame); };
  S_RSV.isActive = [this] { return COM.isActive(); };
  // The bytes are stored in S_RSV first, because bytesArrived() makes the engine read them from
  // there at once.
  COM.OnReadingProcess = [this](TRS232Port*, int status, int, const QByteArray& data) {
    if (status == RS232READCOMPLETE) {
      S_RSV.COMREADINGPROCESS(data);
      link_.bytesArrived();
    }
  };
}

// The link must outlive this object: its settings are read and its transport pointers cleared
// here.
LinkPorts::~LinkPorts() {
  if (!iniPath_.isEmpty()) saveSettings();
  link_.setModeTransport(TLink_mb::ioNormal, nullptr);
  link_.setModeTransport(TLink_mb::ioEvents, nullptr);
  link_.setModeTransport(TLink_mb::ioTcp, nullptr);
  // S_RSV is destroyed before COM, so the callback that feeds it must be gone by then.
  COM.OnReadingProcess = nullptr;
  COM.OnAfterClose = nullptr;
  COM.OnSignalStatus = nullptr;
  COM.OnSystemFault = nullptr;
  SER.onStatus = nullptr;
  SER.close();
  CLIENT.reset();
}

LinkSettings LinkPorts::currentSettings() const {
  LinkSettings s;
  s.Baud = link_.Baud;
  s.Databits = link_.Databits;
  s.Stopbits = link_.Stopbits;
  s.Parity = link_.Parity;
  s.Hardwarefl = link_.Hardwarefl;
  s.Softwarefl = link_.Softwarefl;
  s.TcpAddr = link_.TcpAddr;
  s.TcpPort = link_.TcpPort;
  s.PortName = link_.PortName;
  s.Time_polling = link_.Time_polling();
  return s;
}

void LinkPorts::applySettings(const LinkSettings& s) {
  link_.Baud = s.Baud;
  link_.Databits = s.Databits;
  link_.Stopbits = s.Stopbits;
  link_.Parity = s.Parity;
  link_.Hardwarefl = s.Hardwarefl;
  link_.Softwarefl = s.Softwarefl;
  link_.TcpAddr = s.TcpAddr;
  link_.TcpPort = s.TcpPort;
  link_.PortName = s.PortName;
  // The period is stored without starting the timer.
  link_.TIMER_POLLING.setInterval(s.Time_polling);
  if (link_.Time_polling() != s.Time_polling) {
    const bool wasActive = link_.TIMER_POLLING.isActive();
    link_.SETTIMERPOLLING(s.Time_polling);
    // SETTIMERPOLLING starts the timer even when it was stopped, so the earlier state is put back.
    if (!wasActive) link_.TIMER_POLLING.stop();
  }
}

bool LinkPorts::saveSettings() {
  if (saveSerialIni(iniPath_, currentSettings())) {
    settingsError_.clear();
    return true;
  }
  settingsError_ = QStringLiteral("cannot write %1").arg(iniPath_);
  return false;
}

bool LinkPorts::SETUP_COM(const QString& PORT, bool, bool) {
  switch (link_.Mode_io) {
    case TLink_mb::ioEvents: {
      if (COM.isActive()) COM.CLOSE();
      // Bytes left from the previous connection would otherwise be read as the start of the next
      // reply.
      S_RSV.clear();
      COM.SETTINGS.Device = PORT;
      // The framing is fixed at 8 data bits, even parity and two stop bits; only the speed comes
      // from the link's settings.
      COM.SETTINGS.ByteSize = bs8bits;
      COM.SETTINGS.Parity = pEven;
      COM.SETTINGS.StopBits = sbTwo;
      COM.SETTINGS.FlowControl = fcNone;
      COM.SETTINGS.TIMEOUTWRITE = 5000;
      COM.SETTINGS.BaudRate = asyncSpeedFor(link_.Baud);
      COM.RTSONOPEN = true;
      COM.DTRONOPEN = false;
      try {
        COM.OPEN();
      } catch (const ERS232OpenError& e) {
        // Both error codes are kept, but the port is named as in the link's settings rather than
        // by PORT.
        throw ERS232OpenError(link_.PortName, e.ERRORCODE, e.SYSTEMERRORCODE);
      }
      break;
    }
    case TLink_mb::ioTcp: {
      CLIENT = std::make_unique<TcpTransport>();
      CLIENT->onStatus = onTcpStatus;
      CLIENT->setConnectTimeout(tcpConnectTimeoutMs);
      // Registered before connecting, so a failed client stays in CLIENT, where the caller can
      // still look at its error.
      link_.setModeTransport(TLink_mb::ioTcp, CLIENT.get());
      if (!CLIENT->connect(link_.TcpAddr, link_.TcpPort)) return false;
      break;
    }
    default: {
      // Without PORT the link's full settings apply; a given PORT takes only the speed from them
      // and uses 8E2 without flow control.
      const bool ok = PORT.isEmpty()
                          ? SER.open(link_.PortName, link_.Baud, link_.Databits, link_.Parity, link_.Stopbits,
                                     link_.Softwarefl, link_.Hardwarefl)
                          : SER.open(PORT, link_.Baud, 8, 'E', 2, false, false);
      if (!ok) return false;
      break;
    }
  }
  if (!keepLogOnOpen) link_.clearLog();
  link_.resumeTicks();  // a running exchange goes on over the port just opened
  return true;
}

void LinkPorts::CLOSE_COM() {
  switch (link_.Mode_io) {
    case TLink_mb::ioEvents:
      if (COM.isActive()) COM.CLOSE();
      S_RSV.clear();
      break;
    case TLink_mb::ioTcp:
      freeClient();
      break;
    default:
      SER.close();
      break;
  }
}

void LinkPorts::freeClient() {
  // Unregistered first, so that the engine never holds a pointer to a freed client.
  link_.setModeTransport(TLink_mb::ioTcp, nullptr);
  CLIENT.reset();
}
