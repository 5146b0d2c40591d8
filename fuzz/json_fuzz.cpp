// The JSON text zarnik-cli prints (show --json, read-all --json and the
// summary of many units): every value is a string, number or list built
// from the fuzzer's bytes, read as UTF-8, CP866, Latin-1 or raw UTF-16 as
// names, passports and records may be. Whatever they hold, the text parses,
// gives back every value, and holds no control character but its line ends.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "cli/cli_text.h"
#include "common/control_chars.h"
#include "fuzz_support.h"

namespace {

QString text(fuzz::Bytes& in) {
  const uint8_t how = in.u8();
  const QByteArray b = in.take(in.u8());
  switch (how % 4) {
    case 0: return QString::fromUtf8(b);
    case 1: {
      QStringDecoder dos("IBM866");
      return dos(b);
    }
    case 2: return QString::fromLatin1(b);
    default: return QString(reinterpret_cast<const QChar*>(b.constData()), b.size() / 2);
  }
}

// A string survives the round trip unless it holds a lone surrogate, which
// JSON keeps as an escape the parser may replace.
bool wellFormed(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (s[i].isSurrogate()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  QJsonObject unit;
  bool exact = true;
  for (int n = 0; n < 16 && in.left() > 0; ++n) {
    const QString key = text(in);
    const QString value = text(in);
    exact = exact && wellFormed(key) && wellFormed(value);
    switch (in.u8() % 3) {
      case 0: unit.insert(key, value); break;
      case 1: unit.insert(key, double(int32_t(in.u16() | (in.u16() << 16)))); break;
      default: unit.insert(key, QJsonArray{value, QJsonObject{{value, true}}}); break;
    }
  }
  const QJsonObject all{{QStringLiteral("units"), QJsonArray{unit, unit}}};
  for (const QJsonObject& o : {unit, all}) {
    const QString t = cli::jsonText(o);
    for (const QChar c : t)
      if (textchars::isControl(c.unicode()) && c != QLatin1Char('\n')) fuzz::fail("a control character in the JSON text");
    QJsonParseError err;
    const QJsonDocument back = QJsonDocument::fromJson(t.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !back.isObject())
      fuzz::fail("the JSON text does not parse: %s", qPrintable(err.errorString()));
    if (exact && back.object() != o) fuzz::fail("the JSON text does not give back its values");
  }
  return 0;
}
