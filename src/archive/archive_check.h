#pragma once
// Checks an archive just written: it opens again as a ZIP archive, passes
// the library's consistency check, holds at least one entry and every entry
// reads back whole (its CRC checked while it is inflated).
#include <QString>

namespace archive {

// True when the archive at path is sound; else false with the reason.
bool checkArchive(const QString& path, QString* why = nullptr);

}  // namespace archive
