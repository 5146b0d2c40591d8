#pragma once
// config.ini: the main window's settings, section "main_form", seven keys;
// read once at start (OPEN_INI) and written once at the end (CLOSE_INI).
// The service code lives in the same file, section "access", key
// "service_code"; it is written back only when it was there, so that a
// default file holds exactly the seven main-window keys.
#include <QString>
#include <cstdint>

class TLink_mb;


struct MainFormSettings {
  bool sinc_mode = false;  // asynchronous serial mode (aLinkModeAsync)
  bool ext_view = false;   // developer view (aExtend), taken up only with the password
  bool ethernet = false;   // Ethernet mode (aEthernet)
  QString tcp_addr;
  QString tcp_port;
  QString com_port;        // SDEVICE
  QString s_user;          // S_USER
};

// How the link paces its exchange: section "exchange". Absent from a default
// file; written back only when it was there.
struct ExchangeSettings {
  bool tick_exchange = false;  // every step of a request waits for the polling tick
  int min_gap_ms = 2;          // shortest gap between a reply and the next frame on a serial line, 0..1000
};

struct AppSettings {
  MainFormSettings main;
  ExchangeSettings exchange;
  bool exchangeStored = false;  // the "exchange" section was present in the file
  uint16_t DEF_PAROLE = 9273;  // the service code
  bool serviceCodeStored = false;  // "access/service_code" was present in the file
  QString serviceCodeText;         // its text, written back as it stood
  // False when the stored code is not four digits: nothing is then granted
  // by any code (DEF_PAROLE is not used).
  bool serviceCodeValid = true;
};

namespace settings {

inline constexpr uint16_t DEFAULT_DEF_PAROLE = 9273;
extern const QString DEFAULT_S_USER;  // "неавторизованный пользователь"

// Defaults of a fresh start. tcp_addr, tcp_port and com_port default to the
// current texts of the window's controls, which the caller passes in.
MainFormSettings defaults(const QString& tcpAddrText, const QString& tcpPortText, const QString& comPortText);

// Reads the file. Missing file, missing keys, garbage lines, unreadable
// values and values out of range (a TCP port outside 1..65535, an empty
// address) give the defaults; never fails, never waits on a FIFO.
AppSettings load(const QString& path, const MainFormSettings& defaults);

// The "exchange" section alone (what the command-line program reads).
ExchangeSettings loadExchange(const QString& path);
// Sets the link's pace from the settings; tickOption (--tick-exchange) asks
// for the tick exchange whatever the file says.
void applyExchange(TLink_mb& link, const ExchangeSettings& s, bool tickOption);

// Writes the seven keys (and the service code when it was read from the
// file). False with the reason in *error when the file cannot be written.
bool store(const QString& path, const AppSettings& s, QString* error = nullptr);

// Why a settings file could not be written where it is, in Russian; empty
// when nothing stands in the way (a folder or FIFO in its place, a
// read-only file, a missing or closed folder).
QString fileProblem(const QString& path);
// The report of an invalid service code in the file at path; empty when the
// code is valid (or absent: the factory code holds).
QString serviceCodeProblem(const QString& path, const AppSettings& s);
// "Настройки не сохранены: не удалось записать PATH (REASON)".
QString notSavedText(const QString& path, const QString& reason);

}  // namespace settings
