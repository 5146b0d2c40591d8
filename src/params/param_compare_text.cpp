/*
 * Renders a finished Comparison as plain text or HTML. Both forms walk the rows of shown() once
 * and open a heading whenever the page changes, which relies on the rows being grouped by page.
 * comparisonHtml wraps the table in a complete document, while comparisonHtmlTable gives a
 * fragment for use inside another page.
 */
#include "params/param_compare_text.h"

namespace params {

namespace {

QString kindText(const ParamSet& s) {
  return s.tx ? QStringLiteral("Tx") : s.rx ? QStringLiteral("Rx") : QStringLiteral("?");
}

// Names, captions and values may contain "<" or "&", which would otherwise be read as markup.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

QString sideTitle(const ParamSet& s) {
  // Empty parts are left out, so a title can be as short as "name — Tx".
  QStringList parts = {kindText(s)};
  if (!s.firmware.isEmpty()) parts << s.firmware;
  if (!s.serial.isEmpty()) parts << QStringLiteral("№ %1").arg(s.serial);
  return QStringLiteral("%1 — %2").arg(s.name, parts.join(QStringLiteral(", ")));
}

QString comparisonText(const Comparison& c, bool all, int page) {
  QString t;
  t += QStringLiteral("Слева:  %1\n").arg(sideTitle(c.left));
  t += QStringLiteral("Справа: %1\n").arg(sideTitle(c.right));
  // The count covers the whole comparison, even when only one page is listed.
  t += QStringLiteral("Различий: %1\n").arg(c.differences());
  // No page has the number -1, so the first row opens a heading, and a value still negative at the
  // end means no row was listed.
  int lastPage = -1;
  for (const CompareRow& r : c.shown(all, page)) {
    if (r.page != lastPage) {
      t += QStringLiteral("\n[%1]\n").arg(comparePageCaption(r.page));
      lastPage = r.page;
    }
    // The absent side has an empty text; the word keeps it apart from a field that is present but
    // empty.
    const QString l = r.state == RowState::RightOnly ? QStringLiteral("нет") : r.left;
    const QString rt = r.state == RowState::LeftOnly ? QStringLiteral("нет") : r.right;
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // value is not replaced.
    t += QStringLiteral("%1 %2: %3 | %4\n").arg(r.differs() ? QStringLiteral("*") : QStringLiteral(" "), r.caption, l, rt);
  }
  if (lastPage < 0) t += QStringLiteral("\nПараметры совпадают.\n");
  return t;
}

QString comparisonHtmlTable(const Comparison& c, bool all, int page) {
  QString h;
  h += QStringLiteral("<table class=\"cmp\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n");
  h += QStringLiteral("<tr><th>Параметр</th><th>%1</th><th>%2</th></tr>\n")
           .arg(esc(sideTitle(c.left)), esc(sideTitle(c.right)));
  int lastPage = -1;
  for (const CompareRow& r : c.shown(all, page)) {
    if (r.page != lastPage) {
      h += QStringLiteral("<tr><th colspan=\"3\" align=\"left\">%1</th></tr>\n").arg(esc(comparePageCaption(r.page)));
      lastPage = r.page;
    }
    QString attrs;
    // The colour is also set as an attribute, because the table can be used without the style
    // block of comparisonHtml.
    if (r.state == RowState::Differs) attrs = QStringLiteral(" class=\"diff\" bgcolor=\"#ffd0d0\"");
    else if (r.differs()) attrs = QStringLiteral(" class=\"one\" bgcolor=\"#fff0b0\"");
    const QString l = r.state == RowState::RightOnly ? QStringLiteral("<i>нет</i>") : esc(r.left);
    const QString rt = r.state == RowState::LeftOnly ? QStringLiteral("<i>нет</i>") : esc(r.right);
    h += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td></tr>\n").arg(attrs, esc(r.caption), l, rt);
  }
  if (lastPage < 0) h += QStringLiteral("<tr><td colspan=\"3\">Параметры совпадают.</td></tr>\n");
  h += QStringLiteral("</table>\n");
  return h;
}

QString comparisonHtml(const Comparison& c, bool all, int page) {
  QString h = QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Сравнение параметров</title>\n"
      "<style>body{font-family:sans-serif} tr.diff{background:#ffd0d0} tr.one{background:#fff0b0}</style>"
      "</head><body>\n<h1>Сравнение параметров</h1>\n");
  h += QStringLiteral("<p>Различий: %1</p>\n").arg(c.differences());
  h += comparisonHtmlTable(c, all, page);
  h += QStringLiteral("</body></html>\n");
  return h;
}

}  // namespace params
