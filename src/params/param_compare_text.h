#pragma once
// A comparison written out: as plain text (the window's "save as text") and
// as an HTML document (the window's "save as HTML", the service report's
// table of differences). Differing rows are marked; values are escaped.
#include <QString>

#include "params/param_compare.h"

namespace params {

// "Tx, Тх 7.0, № 1234 — A.zip": what a side is.
QString sideTitle(const ParamSet& s);
// Plain text: the two sides, then every page shown with its rows
// ("caption: left | right", a differing row marked with "*").
QString comparisonText(const Comparison& c, bool all, int page = -1);
// The rows as an HTML table (no document around it): a header of the two
// sides, a caption row per page, differing rows with class "diff" and a red
// background, rows of one side only with class "one".
QString comparisonHtmlTable(const Comparison& c, bool all, int page = -1);
// A whole HTML document with the table.
QString comparisonHtml(const Comparison& c, bool all, int page = -1);

}  // namespace params
