/*
 * Moves the program's settings between an INI file and AppSettings, and words the messages for a
 * file that cannot be written or a service code that cannot be used. load reads the main keys with
 * the caller's defaults as fallback, and store writes the values back over the file's current
 * contents. The flags exchangeStored and serviceCodeStored travel from load to store, so a part
 * that was absent from the file is not added on saving. applyExchange hands the exchange settings
 * to the link.
 */
#include "app/app_settings.h"

#include <QDir>
#include <QFileInfo>

#include "common/ini_file.h"
#include "link/link_mb.h"

namespace settings {

const QString DEFAULT_S_USER = QStringLiteral("неавторизованный пользователь");

namespace {
const QString kMain = QStringLiteral("main_form");
const QString kAccess = QStringLiteral("access");
const QString kServiceCode = QStringLiteral("service_code");
const QString kExchange = QStringLiteral("exchange");
const QString kTickExchange = QStringLiteral("tick_exchange");
const QString kMinGap = QStringLiteral("min_gap_ms");

// present becomes true when either key is in the file; store then writes both, the absent one with
// its default.
ExchangeSettings readExchange(const IniFile& ini, bool* present) {
  ExchangeSettings s;
  *present = ini.contains(kExchange, kTickExchange) || ini.contains(kExchange, kMinGap);
  s.tick_exchange = ini.readBool(kExchange, kTickExchange, s.tick_exchange);
  const int gap = ini.readInteger(kExchange, kMinGap, s.min_gap_ms);
  // A gap outside 0 to 1000 is dropped rather than clamped: 1001 leaves the default, not 1000.
  if (gap >= 0 && gap <= 1000) s.min_gap_ms = gap;
  return s;
}

// A service code is four decimal digits.
bool parseServiceCode(const QString& text, uint16_t* code) {
  // The length and digit tests come before toInt because toInt would also take a sign, as in
  // "+123". " 0042 " is trimmed and gives 42; the largest value, 9999, fits 16 bits. On false,
  // code is left unchanged.
  const QString t = text.trimmed();
  if (t.size() != 4) return false;
  for (const QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  *code = static_cast<uint16_t>(t.toInt());
  return true;
}
}  // namespace

// Fields not set here, such as sinc_mode, ext_view and ethernet, keep the start values of
// MainFormSettings.
MainFormSettings defaults(const QString& tcpAddrText, const QString& tcpPortText, const QString& comPortText) {
  MainFormSettings s;
  s.tcp_addr = tcpAddrText;
  s.tcp_port = tcpPortText;
  s.com_port = comPortText;
  s.s_user = DEFAULT_S_USER;
  return s;
}

AppSettings load(const QString& path, const MainFormSettings& d) {
  IniFile ini;
  ini.load(path);  // a missing or unreadable file leaves it empty: defaults below
  AppSettings s;
  s.main.sinc_mode = ini.readBool(kMain, QStringLiteral("sinc_mode"), d.sinc_mode);
  s.main.ext_view = ini.readBool(kMain, QStringLiteral("ext_view"), d.ext_view);
  s.main.ethernet = ini.readBool(kMain, QStringLiteral("ethernet"), d.ethernet);
  s.main.tcp_addr = ini.readString(kMain, QStringLiteral("tcp_addr"), d.tcp_addr).trimmed();
  s.main.tcp_port = ini.readString(kMain, QStringLiteral("tcp_port"), d.tcp_port).trimmed();
  // Values that cannot be used fall back to the defaults, as in serial.ini,
  // so they never reach the link (nor serial.ini through it).
  if (s.main.tcp_addr.isEmpty() || s.main.tcp_addr.contains(QLatin1Char(' '))) s.main.tcp_addr = d.tcp_addr;
  bool ok = false;
  const int port = s.main.tcp_port.toInt(&ok);
  // The port is written back from the parsed number, so "0502" becomes "502", while "70000" or
  // text gives the default.
  s.main.tcp_port = ok && port >= 1 && port <= 65535 ? QString::number(port) : d.tcp_port;
  s.main.com_port = ini.readString(kMain, QStringLiteral("com_port"), d.com_port);
  s.main.s_user = ini.readString(kMain, QStringLiteral("s_user"), d.s_user);
  s.exchange = readExchange(ini, &s.exchangeStored);
  if (ini.contains(kAccess, kServiceCode)) {
    // Set even when the code turns out invalid. The text is kept as read, so store writes it back
    // unchanged and serviceCodeProblem can quote it. For a bad code DEF_PAROLE keeps its start
    // value, and serviceCodeValid is what tells the two cases apart.
    s.serviceCodeStored = true;
    s.serviceCodeText = ini.readString(kAccess, kServiceCode, QString());
    uint16_t code = DEFAULT_DEF_PAROLE;
    // An invalid code never lets the factory code stand in its place.
    if (parseServiceCode(s.serviceCodeText, &code))
      s.DEF_PAROLE = code;
    else
      s.serviceCodeValid = false;
  }
  return s;
}

// For callers that need the exchange settings alone; whether the keys were present is dropped, so
// the result cannot tell store what to write.
ExchangeSettings loadExchange(const QString& path) {
  IniFile ini;
  ini.load(path);
  bool present = false;
  return readExchange(ini, &present);
}

void applyExchange(TLink_mb& link, const ExchangeSettings& s, bool tickOption) {
  // Either source can turn the tick exchange on, but the command line cannot turn off what the
  // file asks for.
  link.setTickExchange(s.tick_exchange || tickOption);
  link.setMinGapMs(s.min_gap_ms);
}

bool store(const QString& path, const AppSettings& s, QString* error) {
  // The program's keys are written over what the file holds: keys and
  // sections it does not know (a user's, a later version's) stay.
  IniFile ini;
  // The file is read again just before writing, so keys changed on disk since load survive unless
  // they are among those written below.
  if (QFileInfo(path).isFile()) ini.load(path);
  ini.writeBool(kMain, QStringLiteral("sinc_mode"), s.main.sinc_mode);
  ini.writeBool(kMain, QStringLiteral("ext_view"), s.main.ext_view);
  ini.writeBool(kMain, QStringLiteral("ethernet"), s.main.ethernet);
  ini.writeString(kMain, QStringLiteral("tcp_addr"), s.main.tcp_addr);
  ini.writeString(kMain, QStringLiteral("tcp_port"), s.main.tcp_port);
  ini.writeString(kMain, QStringLiteral("com_port"), s.main.com_port);
  ini.writeString(kMain, QStringLiteral("s_user"), s.main.s_user);
  // Without a stored code no key is created, so the file does not pin the default code.
  if (s.serviceCodeStored) ini.writeString(kAccess, kServiceCode, s.serviceCodeText);
  if (s.exchangeStored) {
    ini.writeBool(kExchange, kTickExchange, s.exchange.tick_exchange);
    ini.writeInteger(kExchange, kMinGap, s.exchange.min_gap_ms);
  }
  if (ini.save(path)) return true;
  // error may be null, and it is left untouched on success.
  if (error) *error = ini.lastError();
  return false;
}

// Returns the first obstacle found, or a null string when these checks find none. A file that does
// not exist yet is no problem as long as its folder exists and is writable; the folder is checked
// for an existing file too.
QString fileProblem(const QString& path) {
  const QFileInfo f(path);
  if (f.exists() && !f.isFile()) return QStringLiteral("на его месте не обычный файл");
  if (f.exists() && !f.isWritable()) return QStringLiteral("файл только для чтения");
  const QFileInfo dir(f.absolutePath());
  if (!dir.isDir()) return QStringLiteral("нет папки %1").arg(QDir::toNativeSeparators(f.absolutePath()));
  if (!dir.isWritable()) return QStringLiteral("папка %1 закрыта для записи").arg(QDir::toNativeSeparators(f.absolutePath()));
  return QString();
}

QString serviceCodeProblem(const QString& path, const AppSettings& s) {
  if (s.serviceCodeValid) return QString();
  // Both values go into one arg() call, which replaces the markers in a single pass. With chained
  // calls, a "%2" inside the path would be taken for a marker.
  return QStringLiteral("Неверный код обслуживания в %1 ([access] service_code = «%2»): нужны четыре цифры. "
                        "Вывод из работы и режим разработчика недоступны, пока код не исправлен.")
      .arg(QDir::toNativeSeparators(path), s.serviceCodeText);
}

QString notSavedText(const QString& path, const QString& reason) {
  return QStringLiteral("Настройки не сохранены: не удалось записать %1 (%2)").arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace settings
