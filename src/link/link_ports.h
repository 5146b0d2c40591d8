#pragma once
// The transports a link owns and how it opens and closes them: the
// synchronous serial port SER, the asynchronous port COM (with the 255-byte
// accumulator S_RSV), and the TCP client CLIENT, which exists only while a
// TCP connection is open. The link's serial and TCP settings are read from
// serial.ini when the ports are created and written back when they are
// destroyed.
#include <QObject>
#include <QString>
#include <memory>

#include "link/link_mb.h"
#include "link/link_settings.h"
#include "link/transport_async.h"
#include "link/transport_serial.h"
#include "link/transport_tcp.h"
#include "rs232/rs232_port.h"

class LinkPorts : public QObject {
  Q_OBJECT
 public:
  // Reads serialIniPath into the link (an empty path reads nothing and
  // writes nothing) and registers the transports with it.
  LinkPorts(TLink_mb& link, const QString& serialIniPath, QObject* parent = nullptr);
  // Writes serial.ini with every key, then closes whatever is open.
  ~LinkPorts() override;

  // Opens the transport of the link's current Mode_io. PORT is the serial
  // port name or path (serial modes). Returns false when the open ended
  // early; callers judge success from the transport itself (SER open,
  // CLIENT error, COM active). In the asynchronous mode an open error is
  // thrown as ERS232OpenError carrying the link's PortName.
  bool SETUP_COM(const QString& PORT, bool FCLEARONOPEN = false, bool SIGNALPOLLING = false);
  // Closes the serial transport of the current mode; in the TCP mode frees CLIENT.
  void CLOSE_COM();
  // Frees the TCP client (the connection closes).
  void freeClient();

  // The settings as the link holds them now.
  LinkSettings currentSettings() const;
  void applySettings(const LinkSettings& s);
  bool saveSettings();
  QString settingsError() const { return settingsError_; }

  TLink_mb& link() { return link_; }
  SerialTransport SER;
  TRS232Port COM;
  AsyncSerialTransport S_RSV;          // accumulator of the asynchronous mode
  std::unique_ptr<TcpTransport> CLIENT;

  // Status hook installed on every new TCP client / the serial port.
  TcpTransport::StatusHook onTcpStatus;
  // Connect time-out of the next TCP client (the automatic reconnection
  // uses a short one so that the window stays responsive).
  int tcpConnectTimeoutMs = TcpTransport::kConnectTimeoutMs;
  // A reopen after a lost connection keeps the exchange log, which tells
  // how the connection went.
  bool keepLogOnOpen = false;

 private:
  TLink_mb& link_;
  QString iniPath_;
  QString settingsError_;
};
