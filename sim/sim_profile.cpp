/*
 * Turns a unit kind and a version text into the profile from which block lengths and record
 * layouts are derived, and encodes text for fixed cp1251 fields. make() is the gate: it refuses
 * versions outside 4.0 to 7.9, and the other methods then go by verPo and kind.
 */
#include "sim_profile.h"

#include "core/param_records.h"

std::optional<SimKind> SimProfile::parseKind(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == QLatin1String("tx")) return SimKind::Tx;
  if (t == QLatin1String("rx")) return SimKind::Rx;
  return std::nullopt;
}

std::optional<SimProfile> SimProfile::make(SimKind kind, const QString& version) {
  const QString v = version.trimmed();
  // Exactly three characters, so "7" and "6.10" are refused.
  if (v.size() != 3 || !v[0].isDigit() || v[1] != QLatin1Char('.') || !v[2].isDigit()) return std::nullopt;
  SimProfile p;
  p.kind = kind;
  // "5.8" becomes 58, so versions compare as plain integers.
  p.verPo = v[0].digitValue() * 10 + v[2].digitValue();
  p.versionText = v;
  if (p.verPo < 40 || p.verPo > 79) return std::nullopt;
  return p;
}

QByteArray SimProfile::contextVersion() const {
  // Transmitter: Cyrillic Те + Cyrillic small ха; receiver: Latin R + Cyrillic small ха.
  const QString letters = isTx() ? QStringLiteral("\u0422\u0445") : QStringLiteral("R\u0445");
  return cp1251Field(letters + QLatin1Char(' ') + versionText, 10);
}

int SimProfile::paramBlockCount() const {
  return isTx() ? PARAM_BLOCK_COMM_OFFSET + txCommandBytes(verPo) : PARAM_BLOCK_RX_MAX;
}

int SimProfile::localNetCount() const { return hasLocalNet() ? SIZE_PARAM_LNET : 0; }

QByteArray toCp1251(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) {
    // The letters from U+0410 to U+044F keep their order in cp1251: U+0445 becomes 0xC0 + 0x35 =
    // 0xF5.
    const char16_t u = ch.unicode();
    if (u < 0x80) out.append(char(u));
    else if (u >= 0x0410 && u <= 0x044F) out.append(char(0xC0 + (u - 0x0410)));
    else if (u == 0x0401) out.append(char(0xA8));
    else if (u == 0x0451) out.append(char(0xB8));
    else if (u == 0x2116) out.append(char(0xB9));
    else out.append('?');
  }
  return out;
}

QByteArray cp1251Field(const QString& text, int n) {
  // One byte per QChar, so cutting at n never splits a letter.
  QByteArray b = toCp1251(text).left(n);
  b.append(QByteArray(n - b.size(), '\0'));
  return b;
}
