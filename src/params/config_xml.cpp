/*
 * Reads and writes a TConfigRecords as an XML document with the root CONFIG. One table, built on
 * first use, ties each attribute path to a record, offset, size and encoding, and both directions
 * loop over it, so an entry added there is written as well as read. Writing sets the attributes in
 * a DOM tree, either new or taken from the existing file, and saves it in a fixed attribute order.
 * Reading streams the document once, collects the attributes of the elements the table names,
 * decodes them into a copy, and hands that copy over only after the firmware version is accepted.
 */
#include "params/config_xml.h"
#include "common/file_errors.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QSaveFile>
#include <QStringList>
#include <cstddef>
#include <cstring>

namespace configxml {

namespace {

// Attribute names of the records whose fields are all numbers, in record order.
const char* const kConfTx[] = {"QuantIn",  "BaseCF",   "TdlitCF",     "HighFreq",    "LowFreq",   "DigChan",  "OptoChan",
                               "DublSDC",  "Telemeh",  "DigRetr",     "LowRetr",     "RetrInf",   "ClockSnh", "SymmetrLF",
                               "Net485",   "Com232",   "TipRelePA",   "TipReleAlarm", "TipReleWarn", "TxToBMK", "GPS_Snh",
                               "Imit_Man", "Rejm64K",  "TimeBlkIn",   "NotEnU2",     "PosledOK",  "Tx_DRT",   "Tavtoreg"};
// buildTable uses the index of a name as its byte offset in the record, so there must be one name
// per byte. The check catches a missing or extra name but not two swapped ones: the order has to
// be kept by hand.
static_assert(std::size(kConfTx) == sizeof(TPARAMCONFTX));

const char* const kConfRx[] = {"TimeRst",  "QuantOut",  "HighFreq",     "LowFreq",     "DigChan", "OptoChan",
                               "DublSDC",  "DigRetr",   "ClockSnh",     "KorrSnh",     "Net485",  "Com232",
                               "TipRelePA", "TipReleAlarm", "TipReleWarn", "NewKS",    "Prm_Gen", "GPS_Snh",
                               "Rejm64K",  "ChanTPF",   "DlitOtsCF",    "Rx_DRT",      "AvtoVvod", "Tavtoreg"};
static_assert(std::size(kConfRx) == sizeof(TPARAMCONFRX));

const char* const kLn[] = {"NetAddr",  "ProfilLN", "SinhrLN",    "CntAdrASDU",  "LN_Chet",   "LN_TDK_1", "LN_TDK_2",
                           "CntCause", "CntAdrrObj", "TipTimeTDK1", "TipAnswItrg", "Cls2PoIzm", "CntAddrDL"};
static_assert(std::size(kLn) == sizeof(TPARAMLNET));

const char* const kInfo[] = {"User",     "Phone",     "Mail",   "DevNum", "DevDate", "PlacePs", "PlaceVl", "PlaceOw",
                             "Complect", "PlaceDate", "Vendor", "Func",   "Line",    "VerDate", "ConfDate"};
// Here the index is the number of the passport field, not a byte offset.
static_assert(std::size(kInfo) == INFO_FIELD_COUNT);

#define ZL_OFF(T, F) int(offsetof(T, F))
#define ZL_LEN(T, F) int(sizeof(T::F))

// The order of the entries shows in the file: a new document gets its elements in the order they
// first appear here, and attributeOrder takes the attribute order from here too.
std::vector<PathEntry> buildTable() {
  std::vector<PathEntry> t;
  auto add = [&t](const QString& path, Record r, int off, int size, Encoding e) { t.push_back({path, r, off, size, e}); };
  using E = Encoding;
  using R = Record;
  const QString c = QStringLiteral("context/");
  const QString clk = QStringLiteral("context/clock/");
  // The clock offsets are measured within TCLOCK but applied to TCONTEXT. They are right only
  // while the clock is the first member of the context.
  add(clk + "hour", R::Context, ZL_OFF(TCLOCK, HOUR), 1, E::Number);
  add(clk + "min", R::Context, ZL_OFF(TCLOCK, MIN), 1, E::Number);
  add(clk + "sec", R::Context, ZL_OFF(TCLOCK, SEC), 1, E::Number);
  // Size 2 selects a little-endian 16-bit number in valueText and storeValue; a Number of any
  // other size is handled as one byte.
  add(clk + "msec", R::Context, ZL_OFF(TCLOCK, MSEC), 2, E::Number);
  add(clk + "day", R::Context, ZL_OFF(TCLOCK, DAY), 1, E::Number);
  add(clk + "month", R::Context, ZL_OFF(TCLOCK, MONTH), 1, E::Number);
  add(clk + "year", R::Context, ZL_OFF(TCLOCK, YEAR), 1, E::Number);
  add(c + "lamp", R::Context, ZL_OFF(TCONTEXT, LAMP), ZL_LEN(TCONTEXT, LAMP), E::ByteList);
  // The current IZM_I is not carried: the voltage stands in its place.
  add(c + "izm_u", R::Context, ZL_OFF(TCONTEXT, IZM_U), 2, E::Number);
  add(c + "izm_u", R::Context, ZL_OFF(TCONTEXT, IZM_U), 2, E::Number);
  add(c + "sign", R::Context, ZL_OFF(TCONTEXT, SIGN), 1, E::Number);
  add(c + "Ev_EE_HeadRam", R::Context, ZL_OFF(TCONTEXT, EV_EE_HEADRAM), 1, E::Number);
  add(c + "Ev_EE_TailRam", R::Context, ZL_OFF(TCONTEXT, EV_EE_TAILRAM), 1, E::Number);
  add(c + "Ev_EE_LengthRam", R::Context, ZL_OFF(TCONTEXT, EV_EE_LENGTHRAM), 1, E::Number);
  add(c + "version", R::Context, ZL_OFF(TCONTEXT, VERSION), ZL_LEN(TCONTEXT, VERSION), E::ByteList);
  add(c + "izm_lf", R::Context, ZL_OFF(TCONTEXT, IZM_LF), 2, E::Number);
  add(c + "Regime", R::Context, ZL_OFF(TCONTEXT, REGIME), 1, E::Number);
  add(c + "reserv", R::Context, ZL_OFF(TCONTEXT, RESERV), ZL_LEN(TCONTEXT, RESERV), E::ByteList);
  add(c + "narab", R::Context, ZL_OFF(TCONTEXT, NARAB), 4, E::ByteList);

  for (int i = 0; i < int(std::size(kConfTx)); ++i)
    add(QStringLiteral("ParamConfTx/") + kConfTx[i], R::ConfTx, i, 1, E::Number);

  const QString ctx = QStringLiteral("ParamCommTx/");
  add(ctx + "Delay_OnPA", R::CommTx, ZL_OFF(TPARAMCOMMTX, DELAY_ONPA), 1, E::Number);
  add(ctx + "Delay_PA", R::CommTx, ZL_OFF(TPARAMCOMMTX, DELAY_PA), 1, E::Number);
  add(ctx + "Delay_OffPA", R::CommTx, ZL_OFF(TPARAMCOMMTX, DELAY_OFFPA), 1, E::Number);
  add(ctx + "Syn_PA", R::CommTx, ZL_OFF(TPARAMCOMMTX, SYN_PA), 1, E::Number);
  add(ctx + "PA_Block", R::CommTx, ZL_OFF(TPARAMCOMMTX, PA_BLOCK), 4, E::ByteList);
  add(ctx + "PA_Long", R::CommTx, ZL_OFF(TPARAMCOMMTX, PA_LONG), 4, E::ByteList);
  add(ctx + "PA_CRetr", R::CommTx, ZL_OFF(TPARAMCOMMTX, PA_CRETR), 4, E::ByteList);
  add(ctx + "Freq1PA", R::CommTx, ZL_OFF(TPARAMCOMMTX, FREQ1PA), SIZE_PA, E::ByteList);
  add(ctx + "Freq2PA", R::CommTx, ZL_OFF(TPARAMCOMMTX, FREQ2PA), SIZE_PA, E::ByteList);
  add(ctx + "Tzkpa", R::CommTx, ZL_OFF(TPARAMCOMMTX, TZKPA), SIZE_PA, E::ByteList);
  add(ctx + "Tmax_LongPA", R::CommTx, ZL_OFF(TPARAMCOMMTX, TMAX_LONGPA), 1, E::Number);

  for (int i = 0; i < int(std::size(kConfRx)); ++i)
    add(QStringLiteral("ParamConfRx/") + kConfRx[i], R::ConfRx, i, 1, E::Number);

  const QString crx = QStringLiteral("ParamCommRx/");
  add(crx + "Delay_OnPA", R::CommRx, ZL_OFF(TPARAMCOMMRX, DELAY_ONPA), 1, E::Number);
  add(crx + "Delay_PA", R::CommRx, ZL_OFF(TPARAMCOMMRX, DELAY_PA), 1, E::Number);
  add(crx + "Syn_PA", R::CommRx, ZL_OFF(TPARAMCOMMRX, SYN_PA), 1, E::Number);
  add(crx + "PA_Long", R::CommRx, ZL_OFF(TPARAMCOMMRX, PA_LONG), 4, E::ByteList);
  add(crx + "PA_CChan", R::CommRx, ZL_OFF(TPARAMCOMMRX, PA_CCHAN), 4, E::ByteList);
  add(crx + "PA_CRetr", R::CommRx, ZL_OFF(TPARAMCOMMRX, PA_CRETR), 4, E::ByteList);
  add(crx + "Freq1PA", R::CommRx, ZL_OFF(TPARAMCOMMRX, FREQ1PA), SIZE_PA, E::ByteList);
  add(crx + "Freq2PA", R::CommRx, ZL_OFF(TPARAMCOMMRX, FREQ2PA), SIZE_PA, E::ByteList);
  add(crx + "ReleToPA", R::CommRx, ZL_OFF(TPARAMCOMMRX, RELETOPA), SIZE_PA, E::ByteList);
  add(crx + "TimeOffRele", R::CommRx, ZL_OFF(TPARAMCOMMRX, TIMEOFFRELE), SIZE_PA, E::ByteList);
  add(crx + "SmPrComCS", R::CommRx, ZL_OFF(TPARAMCOMMRX, SMPRCOMCS), SIZE_PA, E::ByteList);

  for (int i = 0; i < int(std::size(kLn)); ++i) add(QStringLiteral("ParamLN/") + kLn[i], R::Ln, i, 1, E::Number);

  const QString tcp = QStringLiteral("ParamTcp/");
  add(tcp + "MacAddr", R::Tcp, ZL_OFF(TPARAMTCP, MACADDR), 6, E::ByteList);
  add(tcp + "IpAddr", R::Tcp, ZL_OFF(TPARAMTCP, IPADDR), 4, E::ByteList);
  add(tcp + "NetMask", R::Tcp, ZL_OFF(TPARAMTCP, NETMASK), 4, E::ByteList);
  add(tcp + "GateAddr", R::Tcp, ZL_OFF(TPARAMTCP, GATEADDR), 4, E::ByteList);

  // For text the offset holds the field number and the size is unused, since passport strings do
  // not go through recordBytes.
  for (int i = 0; i < INFO_FIELD_COUNT; ++i) add(QStringLiteral("info/") + kInfo[i], R::Info, i, 0, E::Text);
  return t;
}

#undef ZL_OFF
#undef ZL_LEN

template <class T>
uint8_t* bytesOf(T& r) {
  // The records are addressed as raw memory, so the table depends on their exact layout.
  return reinterpret_cast<uint8_t*>(&r);
}

// The bytes of the record a path addresses (nullptr for the passport).
uint8_t* recordBytes(TConfigRecords& rec, Record r) {
  switch (r) {
    case Record::Context: return bytesOf(rec.CONTEXT);
    case Record::ConfTx: return bytesOf(rec.PARAMCONFTX);
    case Record::CommTx: return bytesOf(rec.PARAMCOMMTX);
    case Record::ConfRx: return bytesOf(rec.PARAMCONFRX);
    case Record::CommRx: return bytesOf(rec.PARAMCOMMRX);
    case Record::Ln: return bytesOf(rec.PARAMLN);
    case Record::Tcp: return bytesOf(rec.PARAMTCP);
    // Callers add an offset to the result, so they must deal with Encoding::Text before they ask
    // for the bytes.
    case Record::Info: return nullptr;
  }
  return nullptr;
}

const uint8_t* recordBytes(const TConfigRecords& rec, Record r) {
  // Shares the switch above. The cast only drops const for the lookup; the pointer goes back out
  // as const and nothing is written through it.
  return recordBytes(const_cast<TConfigRecords&>(rec), r);
}

// Splits "a/b/c" into the element chain a, b and the attribute c.
void splitPath(const QString& path, QStringList& elements, QString& attr) {
  // "context/clock/hour" gives the elements "context" and "clock" and the attribute "hour".
  elements = path.split(QLatin1Char('/'));
  attr = elements.takeLast();
}

// Without createIn this is a plain lookup that may return a null element; with it a missing child
// is appended after the existing ones. The first child of the name is taken, the same one
// scanDocument reads, so a file with repeated elements is updated where it is read.
QDomElement childElement(QDomElement parent, const QString& name, QDomDocument* createIn) {
  QDomElement e = parent.firstChildElement(name);
  if (e.isNull() && createIn) {
    e = createIn->createElement(name);
    parent.appendChild(e);
  }
  return e;
}

// Characters XML 1.0 cannot carry are left out of attribute text.
QString xmlSafe(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar ch : s) {
    const char16_t u = ch.unicode();
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    out.append(ch);
  }
  return out;
}

// A passport string as it is (no trimming), cut to 254 characters and then
// to the 254 bytes the record holds; the bytes after the text are cleared.
void setInfoText(TINFO& info, int field, const QString& text) {
  uint8_t* f = reinterpret_cast<uint8_t*>(&info) + field * INFO_FIELD_SIZE;
  // The limit is applied twice because characters and bytes differ: 254 Cyrillic letters pass the
  // first cut but take 508 bytes in UTF-8, so the second one leaves 127 of them.
  const QByteArray b = passport::cutUtf8(text.left(INFO_FIELD_MAX), INFO_FIELD_MAX);
  std::memset(f, 0, INFO_FIELD_SIZE);
  // The field is a length byte followed by the text. The limit of 254 keeps the length within one
  // byte.
  f[0] = uint8_t(b.size());
  std::memcpy(f + 1, b.constData(), size_t(b.size()));
}

// Text is handled first because recordBytes has no bytes for the passport. storeValue follows the
// same order and must stay the inverse of this method, or a written file would not read back the
// same.
QString valueText(const TConfigRecords& rec, const PathEntry& p) {
  if (p.encoding == Encoding::Text) return xmlSafe(passport::fieldText(rec.INFO, InfoField(p.offset)));
  const uint8_t* b = recordBytes(rec, p.record) + p.offset;
  if (p.encoding == Encoding::ByteList) return ARRTOTEXT(b, p.size);
  return QString::number(p.size == 2 ? zl::getLE16(b) : b[0]);
}

// Empty text, which readXml passes for a missing attribute, acts differently by encoding: a number
// becomes 0, a passport string is cleared, and a byte list keeps the bytes it had, because
// TEXTTOARR finds no separator.
void storeValue(TConfigRecords& rec, const PathEntry& p, const QString& text) {
  if (p.encoding == Encoding::Text) {
    setInfoText(rec.INFO, p.offset, text);
    return;
  }
  uint8_t* b = recordBytes(rec, p.record) + p.offset;
  if (p.encoding == Encoding::ByteList) {
    TEXTTOARR(text, b, p.size);
  } else if (p.size == 2) {
    zl::putLE16(b, uint16_t(textToNumber(text)));
  } else {
    b[0] = uint8_t(textToNumber(text));
  }
}

// The attributes of each element of the table, in table order.
const QHash<QString, QStringList>& attributeOrder() {
  static const QHash<QString, QStringList> order = [] {
    QHash<QString, QStringList> h;
    for (const PathEntry& p : pathTable()) {
      const qsizetype slash = p.path.lastIndexOf(QLatin1Char('/'));
      QStringList& list = h[p.path.left(slash)];
      const QString attr = p.path.mid(slash + 1);
      // A path may stand in the table twice, as "context/izm_u" does. Without this check writeNode
      // would write the attribute twice, which is not well-formed XML.
      if (!list.contains(attr)) list << attr;
    }
    return h;
  }();
  return order;
}

// Writes a node and its children. The attributes of an element come in a
// fixed order (those of the table in table order, any others by name), so
// that the same records always give the same bytes.
void writeNode(QXmlStreamWriter& w, const QDomNode& n, const QString& path) {
  if (n.isElement()) {
    const QDomElement e = n.toElement();
    w.writeStartElement(e.tagName());
    const QDomNamedNodeMap attrs = e.attributes();
    const QStringList known = attributeOrder().value(path);
    QStringList others;
    // Attributes the table does not know can come from an existing file. They are kept and sorted
    // by name, since the attribute map gives no order to rely on.
    for (int i = 0; i < attrs.count(); ++i) {
      const QString name = attrs.item(i).nodeName();
      if (!known.contains(name)) others << name;
    }
    others.sort();
    for (const QString& a : known)
      if (e.hasAttribute(a)) w.writeAttribute(a, e.attribute(a));
    for (const QString& a : others) w.writeAttribute(a, e.attribute(a));
    // The root comes in with an empty path, so its children are looked up as "context" and theirs
    // as "context/clock", matching the keys of attributeOrder.
    for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling())
      writeNode(w, c, path.isEmpty() ? c.nodeName() : path + QLatin1Char('/') + c.nodeName());
    w.writeEndElement();
  } else if (n.isCDATASection()) {
    w.writeCDATA(n.nodeValue());
  } else if (n.isText()) {
    w.writeCharacters(n.nodeValue());
  } else if (n.isComment()) {
    w.writeComment(n.nodeValue());
  } else if (n.isProcessingInstruction()) {
    w.writeProcessingInstruction(n.nodeName(), n.nodeValue());
  }
}

QByteArray documentBytes(const QDomDocument& doc) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(1);
  w.writeStartDocument();
  for (QDomNode n = doc.firstChild(); !n.isNull(); n = n.nextSibling()) {
    // The declaration is written above; the paths of the table start below the root ("").
    if (n.isProcessingInstruction() && n.nodeName() == QLatin1String("xml")) continue;
    writeNode(w, n, QString());
  }
  w.writeEndDocument();
  return out;
}

// The XML reader's own refusals in Russian: its words (English unless a
// translation of Qt is loaded) matched against their patterns, the
// quoted pieces carried over; a text matched by none is told by its kind.
struct ReaderText {
  const char* english;  // the reader's text, %1 and %2 for what it quotes
  const char* russian;
};
// The first entry must stay the text for a premature end: readerTextRussian also takes it by index
// 0 as its fallback for that error. Both columns of an entry use the same placeholders, because
// the captured pieces are put into the Russian text by number.
const ReaderText kReaderTexts[] = {
    {"Premature end of document.", "документ обрывается раньше конца"},
    {"Extra content at end of document.", "лишнее содержимое после конца документа"},
    {"Opening and ending tag mismatch.", "открывающий и закрывающий теги не совпадают"},
    {"Start tag expected.", "ожидался открывающий тег"},
    {"Expected %1, but got '%2'.", "ожидалось %1, а встретилось «%2»"},
    {"Expected character data.", "ожидался текст"},
    {"Unexpected '%1'.", "неожиданное «%1»"},
    {"Invalid XML character.", "недопустимый символ XML"},
    {"Invalid XML name.", "недопустимое имя XML"},
    {"Invalid XML version string.", "недопустимая строка версии XML"},
    {"Unsupported XML version.", "версия XML не поддерживается"},
    {"Invalid attribute in XML declaration.", "недопустимый атрибут в объявлении XML"},
    {"XML declaration not at start of document.", "объявление XML не в начале документа"},
    {"Encountered incorrectly encoded content.", "содержимое не в объявленной кодировке"},
    {"%1 is an invalid encoding name.", "«%1» не является именем кодировки"},
    {"Encoding %1 is unsupported", "кодировка %1 не поддерживается"},
    {"The standalone pseudo attribute must appear after the encoding.", "псевдоатрибут standalone должен идти после encoding"},
    {"Standalone accepts only yes or no.", "standalone допускает только yes или no"},
    {"Attribute '%1' redefined.", "атрибут «%1» задан дважды"},
    {"Invalid character reference.", "недопустимая ссылка на символ"},
    {"Invalid entity value.", "недопустимое значение сущности"},
    {"Entity '%1' not declared.", "сущность «%1» не объявлена"},
    {"Reference to unparsed entity '%1'.", "ссылка на неразбираемую сущность «%1»"},
    {"Reference to external entity '%1' in attribute value.", "ссылка на внешнюю сущность «%1» в значении атрибута"},
    {"Recursive entity detected.", "сущность ссылается сама на себя"},
    {"Self-referencing entity detected.", "сущность ссылается сама на себя"},
    {"NDATA in parameter entity declaration.", "NDATA в объявлении параметрической сущности"},
    {"Sequence ']]>' not allowed in content.", "последовательность «]]>» недопустима в тексте"},
    {"Invalid processing instruction name.", "недопустимое имя инструкции обработки"},
    {"%1 is an invalid processing instruction name.", "«%1» не является именем инструкции обработки"},
    {"%1 is an invalid PUBLIC identifier.", "«%1» не является идентификатором PUBLIC"},
    {"Unexpected character '%1' in public id literal.", "неожиданный символ «%1» в публичном идентификаторе"},
    {"Illegal namespace declaration.", "недопустимое объявление пространства имён"},
    {"Namespace prefix '%1' not declared", "префикс пространства имён «%1» не объявлен"},
    {"Invalid document.", "недопустимый документ"},
};

bool hasCyrillic(const QString& s) {
  for (QChar c : s)
    if (c.script() == QChar::Script_Cyrillic) return true;
  return false;
}

QString readerTextRussian(const QXmlStreamReader& xml) {
  // Custom errors are those raised through raiseError, such as the depth limit in scanDocument,
  // and are worded in Russian already.
  const QString said = xml.errorString();
  // The program's own refusals, and a Russian translation of Qt, stay as they are.
  if (xml.error() == QXmlStreamReader::CustomError || hasCyrillic(said)) return said;
  for (const ReaderText& t : kReaderTexts) {
    // The pieces between "%1" and "%2" as they are, the quoted pieces as groups.
    QString pattern;
    // "Expected %1, but got '%2'." splits into "Expected ", ", but got '" and "'.". The pieces are
    // escaped so that their dots and brackets match literally, and a group goes between each two.
    const QStringList pieces = QString::fromLatin1(t.english).split(QRegularExpression(QStringLiteral("%[12]")));
    for (qsizetype i = 0; i < pieces.size(); ++i)
      pattern += (i ? QStringLiteral("(.*)") : QString()) + QRegularExpression::escape(pieces[i]);
    // The anchors make the pattern cover the whole message. "Expected '>' or '/', but got '<'."
    // captures "'>' or '/'" and "<"; the first then becomes "'>' или '/'".
    const QRegularExpressionMatch m = QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(said);
    if (!m.hasMatch()) continue;
    const QString out = QString::fromUtf8(t.russian);
    // The reader lists what it expected as "'>' or '/'".
    const QString first = m.captured(1).replace(QLatin1String("' or '"), QStringLiteral("' или '"));
    // One pass over the pieces: a quoted piece may itself hold "%2".
    if (m.lastCapturedIndex() == 2) return out.arg(first, m.captured(2));
    // The number of groups tells how many placeholders the Russian text has; a text without any is
    // returned as it is.
    return m.lastCapturedIndex() == 1 ? out.arg(first) : out;
  }
  // Reached when no pattern fits, for example if the reader words a message differently. The
  // details it quoted are lost, but the message stays in Russian.
  switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError: return QString::fromUtf8(kReaderTexts[0].russian);
    case QXmlStreamReader::UnexpectedElementError: return QStringLiteral("неожиданный элемент");
    default: return QStringLiteral("документ XML составлен неверно");
  }
}

QString syntaxError(const QString& msg, int line, int column) {
  return QStringLiteral("ошибка разбора XML в строке %1, столбце %2: %3").arg(line).arg(column).arg(msg);
}

}  // namespace

const std::vector<PathEntry>& pathTable() {
  // Built on the first call and shared after that, so references to the table and its entries stay
  // valid while the program runs.
  static const std::vector<PathEntry> table = buildTable();
  return table;
}

QString ARRTOTEXT(const uint8_t* bytes, int n) {
  // Every number is followed by a separator, the last one too: the bytes 1, 0, 7 give "1;0;7;".
  // TEXTTOARR needs that last separator to accept the last number.
  QString s;
  for (int i = 0; i < n; ++i) {
    s += QString::number(bytes[i]);
    s += QLatin1Char(';');
  }
  return s;
}

uint32_t textToNumber(const QString& text) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok, 10);
  // Text that is not a decimal number counts as 0. Larger values are cut to the low bits here and
  // again by the callers: "300" stored in one byte becomes 44, and "-1" becomes 255.
  return ok ? uint32_t(uint64_t(v)) : 0u;
}

void TEXTTOARR(const QString& text, uint8_t* bytes, int n) {
  // Only the first 255 characters count. A three-digit number takes four with its separator, so 63
  // of those fit.
  const QString s = text.left(255);
  qsizetype pos = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype semi = s.indexOf(QLatin1Char(';'), pos);
    // A number is stored only once its separator is found, and the remaining bytes keep their
    // values. "5;6;7" with n = 3 sets two bytes and leaves the third alone. Numbers beyond n are
    // ignored.
    if (semi < 0) return;
    bytes[i] = uint8_t(textToNumber(s.mid(pos, semi - pos)));
    pos = semi + 1;
  }
}

FileResult WRITEXMLCFG(const QString& fileName, const TConfigRecords& rec, bool asTemplate) {
  FileResult r;
  QDomDocument doc;
  // An existing file is updated in place of its listed attributes.
  {
    // The inner scope closes the file before the save below replaces it.
    QFile in(fileName);
    if (in.exists() && in.open(QIODevice::ReadOnly)) {
      QDomDocument old;
      // Only a file the reader would take is updated: a larger one is not parsed.
      if (in.size() > XML_MAX_FILE_SIZE) {
        r.error = QStringLiteral("файл %1 байт больше наибольшего допустимого (%2 байт)").arg(in.size()).arg(XML_MAX_FILE_SIZE);
        return r;
      }
      // A file that does not parse or has another root leaves doc empty, so a new document is
      // built and takes its place. Otherwise the comments, foreign elements and unknown attributes
      // of the old file are carried over.
      if (old.setContent(in.readAll()) && old.documentElement().tagName() == QLatin1String("CONFIG")) doc = old;
    }
  }
  if (doc.documentElement().isNull()) {
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // The template mark goes in only when the document is built here, and before the root, which
    // is the only place scanDocument looks for it.
    if (asTemplate)
      doc.appendChild(doc.createComment(QLatin1Char(' ') + QString::fromUtf8(kTemplateText) + QLatin1Char(' ')));
    doc.appendChild(doc.createElement(QStringLiteral("CONFIG")));
  }
  QDomElement root = doc.documentElement();
  QStringList elements;
  QString attr;
  for (const PathEntry& p : pathTable()) {
    splitPath(p.path, elements, attr);
    QDomElement e = root;
    // Walks down from the root and creates each missing level, so an older file gains the elements
    // it lacks.
    for (const QString& name : elements) e = childElement(e, name, &doc);
    e.setAttribute(attr, valueText(rec, p));
  }

  // The file carries the passport (names, phone numbers): a new one is for
  // its user alone; an existing one keeps its mode.
  const bool existed = QFileInfo::exists(fileName);
  // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure on
  // the way leaves the existing file as it was.
  QSaveFile out(fileName);
  // The permissions are narrowed before the first byte is written, so the passport never lies in a
  // new file with wider access. If they cannot be set, the write is refused.
  if (!out.open(QIODevice::WriteOnly) ||
      (!existed && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))) {
    r.error = fileerr::text(out);
    return r;
  }
  const QByteArray bytes = documentBytes(doc);
  if (out.write(bytes) != bytes.size()) {
    r.error = fileerr::text(out);
    // After a short write this makes sure the partial content cannot be committed.
    out.cancelWriting();
    return r;
  }
  if (!out.commit()) {
    r.error = fileerr::text(out);
    return r;
  }
  r.ok = true;
  return r;
}

namespace {

// The attributes of every element a path of the table addresses: below the
// root, at each level the first child element of that name (as a DOM lookup
// finds it). Read in one pass with a streaming reader, so a large or deeply
// nested document costs no more than its bytes; the whole document is read,
// so a syntax error anywhere refuses it.
FileResult scanDocument(QXmlStreamReader& xml, QHash<QString, QXmlStreamAttributes>& found) {
  FileResult r;
  // Holds every prefix as well as the full element paths: "context/clock/hour" adds "/context" and
  // "/context/clock". The prefixes are needed because a frame gets a key only if its own path is
  // in this set, and children are matched through the key of their parent.
  QSet<QString> wanted;
  for (const PathEntry& p : pathTable()) {
    QStringList elements;
    QString attr;
    splitPath(p.path, elements, attr);
    QString key;
    for (const QString& e : elements) {
      key += QLatin1Char('/') + e;
      wanted.insert(key);
    }
  }
  struct Frame {
    QString key;          // path below the root; null when no path reaches it
    QSet<QString> seen;   // child names met so far (only for frames a path reaches)
  };
  std::vector<Frame> stack;
  bool rootSeen = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType t = xml.readNext();
    if (t == QXmlStreamReader::StartElement) {
      // The stack holds the open elements including the root, so exactly XML_MAX_DEPTH levels are
      // accepted. raiseError puts the refusal into the reader, and the hasError check after the
      // loop reports it with its position.
      if (stack.size() >= size_t(XML_MAX_DEPTH)) {
        xml.raiseError(QStringLiteral("элементы вложены глубже %1 уровней").arg(XML_MAX_DEPTH));
        break;
      }
      const QString name = xml.qualifiedName().toString();
      if (stack.empty()) {
        if (rootSeen) continue;  // the reader reports a second root itself
        rootSeen = true;
        if (name != QLatin1String("CONFIG")) {
          r.error = QStringLiteral("корневой элемент \"%1\" вместо \"CONFIG\"").arg(name);
          return r;
        }
        // The root's key is empty but not null. The distinction matters: a null key marks an
        // element whose children are not looked up.
        stack.push_back({QStringLiteral(""), {}});
        continue;
      }
      Frame& parent = stack.back();
      QString key;
      // Only the first child of a wanted name gets a key. A second "ParamLN" gets a null key, so
      // neither its attributes nor its children can replace those already found.
      if (!parent.key.isNull() && !parent.seen.contains(name)) {
        const QString k = parent.key + QLatin1Char('/') + name;
        if (wanted.contains(k)) {
          parent.seen.insert(name);
          key = k;
          found.insert(k, xml.attributes());
        }
      }
      // Unwanted elements get a frame too, because every end tag pops one; otherwise the children
      // after them would be matched against the wrong parent.
      stack.push_back({key, {}});
    } else if (t == QXmlStreamReader::EndElement) {
      if (!stack.empty()) stack.pop_back();
    } else if (t == QXmlStreamReader::Comment && !rootSeen) {
      // The mark counts only before the root element. It is kept in the result even when the
      // document is refused later.
      if (xml.text().trimmed() == QString::fromUtf8(kTemplateText)) r.isTemplate = true;
    }
  }
  // Checked after the loop, so an error behind the last wanted element refuses the file as well.
  if (xml.hasError()) {
    r.error = syntaxError(readerTextRussian(xml), int(xml.lineNumber()), int(xml.columnNumber()));
    return r;
  }
  if (!rootSeen) {
    r.error = syntaxError(QStringLiteral("нет корневого элемента"), int(xml.lineNumber()), int(xml.columnNumber()));
    return r;
  }
  r.ok = true;
  return r;
}

FileResult readXml(QXmlStreamReader& xml, TConfigRecords& rec, bool readInfo) {
  QHash<QString, QXmlStreamAttributes> found;
  FileResult r = scanDocument(xml, found);
  if (!r.ok) return r;
  // The scan's success means only that the document is well formed. It is taken back until the
  // version is accepted, while isTemplate stays as the scan set it.
  r.ok = false;
  // Starting from the caller's records keeps whatever the file does not set: the records without
  // paths, such as the old layouts and the events, and the passport when readInfo is false.
  TConfigRecords next = rec;
  QStringList elements;
  QString attr;
  for (const PathEntry& p : pathTable()) {
    if (p.record == Record::Info && !readInfo) continue;
    splitPath(p.path, elements, attr);
    // The keys of the scan start with a slash, so "context/clock/hour" is looked up as
    // "/context/clock".
    const auto it = found.constFind(QLatin1Char('/') + elements.join(QLatin1Char('/')));
    storeValue(next, p, it == found.constEnd() ? QString() : it->value(attr).toString());
  }
  // The version the file names must be one the program knows the layouts of.
  const auto* v = reinterpret_cast<const char*>(next.CONTEXT.VERSION);
  // The version fills a fixed array that may lack a terminating zero, so the length is bounded by
  // the array size.
  const QString version = QString::fromLatin1(v, qsizetype(strnlen(v, sizeof(next.CONTEXT.VERSION))));
  const int32_t verPo = firmwareFromText(version);
  // The program writes the current layout whatever the firmware: a version
  // newer than it knows reads as that layout, and is said.
  if (verPo > kNewestKnownFirmware) {
    r.warning = QStringLiteral("версия ПО %1.%2 неизвестна программе: записи прочитаны в формате вер.%3.%4, "
                               "проверьте значения")
                    .arg(verPo / 10)
                    .arg(verPo % 10)
                    .arg(kNewestKnownFirmware / 10)
                    .arg(kNewestKnownFirmware % 10);
  } else if (!firmwareKnown(verPo)) {
    r.error = QStringLiteral("версия ПО %1.%2 неизвестна программе").arg(verPo / 10).arg(verPo % 10);
    return r;
  }
  // The only place the caller's records change; every refusal above returns with them untouched.
  rec = next;
  r.ok = true;
  return r;
}

}  // namespace

FileResult readXmlConfigData(const QByteArray& data, TConfigRecords& rec, bool readInfo) {
  // Refused before the reader is created, with the same limit READXMLCFG applies to a file, so
  // both entries accept the same sizes.
  if (data.size() > XML_MAX_FILE_SIZE) {
    FileResult r;
    r.error = QStringLiteral("файл %1 байт больше наибольшего допустимого (%2 байт)").arg(data.size()).arg(XML_MAX_FILE_SIZE);
    return r;
  }
  QXmlStreamReader xml(data);
  // Names are compared as written, prefix included, and prefixes are not resolved to namespaces.
  xml.setNamespaceProcessing(false);
  return readXml(xml, rec, readInfo);
}

FileResult READXMLCFG(const QString& fileName, TConfigRecords& rec, bool readInfo) {
  FileResult r;
  QFile f(fileName);
  // A directory or other non-file is reported as missing too. The separate flag lets callers tell
  // this case from a file that exists but cannot be read.
  if (!QFileInfo(fileName).isFile()) {
    r.missing = true;
    r.error = QStringLiteral("файл не найден");
    return r;
  }
  // Looked at before anything is read.
  if (f.size() > XML_MAX_FILE_SIZE) {
    r.error = QStringLiteral("файл %1 байт больше наибольшего допустимого (%2 байт)").arg(f.size()).arg(XML_MAX_FILE_SIZE);
    return r;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    r.error = fileerr::text(f);
    return r;
  }
  // The reader pulls from the open file as it parses, so f must stay open until readXml returns.
  QXmlStreamReader xml(&f);
  xml.setNamespaceProcessing(false);
  return readXml(xml, rec, readInfo);
}

}  // namespace configxml
