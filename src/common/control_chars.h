#pragma once
// What counts as a control character wherever text from a unit or a file
// is shown, named or written out: C0 (below U+0020), DEL (U+007F) and C1
// (U+0080 to U+009F). File names map them, the command line escapes them,
// JSON writes them as \u escapes.

namespace textchars {

constexpr bool isControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); }

}  // namespace textchars
