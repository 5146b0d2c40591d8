#pragma once
// What kind of unit is simulated: transmitter or receiver and its firmware
// version, and the memory and record layouts that follow from them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

enum class SimKind { Tx, Rx };

struct SimProfile {
  SimKind kind = SimKind::Tx;
  int verPo = 70;          // major * 10 + minor
  QString versionText;     // "7.0"

  // Builds a profile from "tx"/"rx" style kind and a version such as "5.8".
  static std::optional<SimProfile> make(SimKind kind, const QString& version);
  static std::optional<SimKind> parseKind(const QString& text);

  bool isTx() const { return kind == SimKind::Tx; }
  // Firmware 7.0 and later: version-7 journals, FRAM samples, Ethernet board.
  bool isV7() const { return verPo >= 70; }
  bool hasLocalNet() const { return verPo >= 52; }
  bool oldConfLayout() const { return verPo <= 51; }

  // Version text as it stands in the context: kind letters, a blank and the
  // version ("Тх 7.0", "Rх 5.8"), in code page 1251, zero-padded to 10 bytes.
  QByteArray contextVersion() const;
  // Transfer-block length of this unit kind and firmware (configuration + commands).
  int paramBlockCount() const;
  // Local-network record length the unit keeps (0 when it has none).
  int localNetCount() const;
};

// Code page 1251 text of a string (Cyrillic, ASCII, "№"; other characters become '?').
QByteArray toCp1251(const QString& text);
// Text of a fixed field: cp1251 bytes, truncated or zero-padded to n bytes.
QByteArray cp1251Field(const QString& text, int n);
