/*
 * Puts Qt's "&" shortcut markers into captions and reads them back. mark() and markFree() take a
 * bare caption, double its own ampersands and add at most one marker; plain() and letter() undo or
 * read that form. A caption already marked must go through plain() before it is marked again, or
 * its marker is doubled into a visible "&".
 */
#include "common/mnemonic.h"

namespace mnemonic {

namespace {

int findLetter(const QString& caption, QChar c) {
  const QChar up = c.toUpper();
  for (int i = 0; i < caption.size(); ++i)
    if (caption[i].toUpper() == up) return i;
  return -1;
}

}  // namespace

// Candidate order beats position in the caption: "Файл" with candidates "ЙФ" becomes "Фа&йл".
QString mark(const QString& caption, const QString& candidates) {
  int at = -1;
  for (QChar c : candidates) {
    at = findLetter(caption, c);
    if (at >= 0) break;
  }
  if (at < 0)
    for (int i = 0; i < caption.size() && at < 0; ++i)
      if (caption[i].isLetterOrNumber()) at = i;
  QString out;
  out.reserve(caption.size() + 2);
  for (int i = 0; i < caption.size(); ++i) {
    if (i == at) out += QLatin1Char('&');
    out += caption[i];
    if (caption[i] == QLatin1Char('&')) out += QLatin1Char('&');
  }
  return out;
}

QString markFree(const QString& caption, QString& taken) {
  auto pick = [&](bool wordStart) -> int {
    for (int i = 0; i < caption.size(); ++i) {
      const QChar c = caption[i];
      if (!c.isLetterOrNumber() || taken.contains(c.toUpper())) continue;
      if (!wordStart || i == 0 || !caption[i - 1].isLetterOrNumber()) return i;
    }
    return -1;
  };
  int at = pick(true);
  // With "Ф" already in taken, "Файл" has no free word start and becomes "Ф&айл".
  if (at < 0) at = pick(false);
  if (at < 0) return QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
  taken += caption[at].toUpper();
  return mark(caption, QString(caption[at]));
}

QString plain(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

QChar letter(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toUpper();
    // Steps over the second half of a "&&" pair; otherwise "&&Файл" would report Ф as its
    // mnemonic.
    ++i;
  }
  return QChar();
}

}  // namespace mnemonic
