#pragma once
// A file error as the user reads it: a Russian sentence first, the system's
// own text (in whatever language the system speaks) in brackets after it.
#include <QFileDevice>
#include <QString>

namespace fileerr {

// "<what went wrong> (<system text>)"; the bracket is left out when the
// system said nothing.
QString text(QFileDevice::FileError error, const QString& systemText);
inline QString text(const QFileDevice& f) { return text(f.error(), f.errorString()); }

// An errno value of a file operation in Russian; one it does not know reads
// "системная ошибка N (<system text>)". Empty for 0.
QString errnoText(int err);

}  // namespace fileerr
