#pragma once
// An icon whose images are read only when it is first drawn or measured.
// Qt reads every image file of an icon when the file is added, so icons made
// at start for actions, menus and windows that are never shown would cost
// their decoding at every start.
#include <QIcon>
#include <functional>

namespace lazyicon {

// The icon made by `make` (called once, in the GUI thread, when first needed).
QIcon make(std::function<QIcon()> make);

}  // namespace lazyicon
