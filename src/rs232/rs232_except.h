#pragma once
// Open error of the asynchronous serial port: the device name, the port's own
// error code (RS232ERR...) and the OS error number behind it.
#include <cstdint>
#include <exception>
#include <string>
#include <QString>

// Error codes of ERS232OpenError::ERRORCODE.
constexpr int32_t RS232ERRNOTEXIST = 1;
constexpr int32_t RS232ERRPERMISSIONDENIED = 2;
constexpr int32_t RS232ERRDEVICEBUSY = 3;
constexpr int32_t RS232ERRSETTINGSNOTSUPPORT = 4;
constexpr int32_t RS232ERRSIGNALPOLLNOTSUPPORT = 5;
constexpr int32_t RS232ERREVENTNOTCREATED = 6;
constexpr int32_t RS232ERRPIPENOTCREATED = 7;
constexpr int32_t RS232ERRTHREADNOTCREATED = 8;
constexpr int32_t RS232ERROTHERERROR = 10;

// The message text for an error code ("Other error" for unknown codes).
QString rs232ErrorMessage(int32_t errorCode);

class ERS232OpenError : public std::exception {
 public:
  ERS232OpenError(const QString& portName, int32_t errorCode, int32_t systemErrorCode);

  QString PORTNAME;
  int32_t ERRORCODE;
  int32_t SYSTEMERRORCODE;

  // The message chosen by ERRORCODE.
  QString message() const { return rs232ErrorMessage(ERRORCODE); }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};
