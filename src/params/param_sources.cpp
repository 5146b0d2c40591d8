#include "params/param_sources.h"

#include <QFileInfo>
#include <functional>
#include <memory>

#include "archive/unpacked_archive.h"
#include "core/passport.h"
#include "core/store.h"
#include "params/config_bin.h"
#include "params/config_file_controller.h"
#include "params/config_xml.h"
#include "params/param_files.h"

namespace params {

namespace {

// Kind and version from the context record, as the context display takes them.
void describe(ParamSet& s, const TStore& store) {
  const ParamSet d = paramSetFromStore(store, s.name);
  s.firmware = d.firmware;
  s.serial = d.serial;
  kindFromVersionText(s.firmware, &s.tx, &s.rx);
  s.verPo = firmwareFromText(s.firmware);
}

// Reads one parameter file (base name) into the records, as LOADPARAM does.
using FileLoader = std::function<bool(const QString& baseName, int verPo, const ParamRecordSet&, QString* why)>;

// The ".br" files wherever they lie: the context first, then the files of
// its kind and version.
LoadedSet loadParamFiles(const FileLoader& load, const QString& name) {
  LoadedSet out;
  auto store = std::make_unique<TStore>();
  const ParamRecordSet records = storeRecordSet(*store);
  QString why;
  // The context comes first: it names the kind and the version the others are laid out by.
  if (!load(QStringLiteral("Zarnik_context"), 0, records, &why)) {
    out.error = QStringLiteral("Zarnik_context.br: %1").arg(why);
    return out;
  }
  out.set.name = name;
  describe(out.set, *store);
  if (!firmwareKnown(out.set.verPo)) {
    out.error = QStringLiteral("Zarnik_context.br: неизвестная версия ПО «%1»").arg(out.set.firmware);
    return out;
  }
  for (const char* n : STR_FILENAME) {
    const QString base = QString::fromLatin1(n);
    if (paramfiles::kindOf(base) == paramfiles::Kind::Context) continue;
    if (!paramfiles::selected(base, out.set.tx, out.set.rx, out.set.verPo)) continue;
    if (!load(base, out.set.verPo, records, &why)) out.problems << base + QStringLiteral(".br: ") + why;
  }
  out.set.serial = passport::fieldText(store->PASSPORT.INFO, IF_DEVNUM).trimmed();
  out.set.records = store->params;
  out.ok = true;
  return out;
}

// The records of a configuration file (XML or BIN) as a side; `unit`, when
// the file names them, its own kind and version.
LoadedSet fromConfig(const TConfigRecords& rec, const QString& name, const configbin::UnitFacts* unit) {
  LoadedSet out;
  auto store = std::make_unique<TStore>();
  configfile::configToStore(*store, rec);
  out.set.name = name;
  describe(out.set, *store);
  if (unit) {
    out.set.verPo = unit->VER_PO;
    out.set.tx = unit->BTX;
    out.set.rx = unit->BRX;
  }
  out.set.records = store->params;
  out.ok = true;
  return out;
}

LoadedSet refused(const QString& why) {
  LoadedSet out;
  out.error = why;
  return out;
}

LoadedSet loadXml(const QString& path, const QString& name) {
  auto rec = std::make_unique<TConfigRecords>();
  const configxml::FileResult r = configxml::READXMLCFG(path, *rec);
  if (!r.ok) return refused(r.missing ? QStringLiteral("файл не найден") : r.error);
  return fromConfig(*rec, name, nullptr);
}

LoadedSet loadBin(const QString& path, const QString& name) {
  auto rec = std::make_unique<TConfigRecords>();
  const configbin::BinResult r = configbin::LOADPARAMBIN(path, {}, *rec);
  if (!r.ok) return refused(r.missing ? QStringLiteral("файл не найден") : r.error);
  return fromConfig(*rec, name, &r.unit);
}

// The parameter files of an archive, read from it in place: nothing is
// unpacked, and the journals and measurements beside them are not inflated.
LoadedSet loadArchive(const QString& path, const QString& name) {
  archive::ArchiveRecords zip(path);
  if (!zip.ok()) return refused(zip.reason());
  const FileLoader fromZip = [&zip](const QString& base, int verPo, const ParamRecordSet& records, QString* why) {
    QByteArray bytes;
    return zip.read(base + QStringLiteral(".br"), &bytes, why) && loadParamBytes(bytes, base, verPo, records, why);
  };
  return loadParamFiles(fromZip, name);
}

}  // namespace

LoadedSet loadParamFolder(const QString& folder, const QString& name) {
  const FileLoader fromFolder = [&folder](const QString& base, int verPo, const ParamRecordSet& records,
                                          QString* why) { return LOADPARAM(folder, base, verPo, records, why); };
  return loadParamFiles(fromFolder, name);
}

LoadedSet loadParamSet(const QString& path) {
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  if (fi.isDir()) {
    QString folder = fi.absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return loadParamFolder(folder, name);
  }
  if (!fi.exists()) return refused(QStringLiteral("файл не найден"));
  const QString lower = name.toLower();
  if (lower.endsWith(QLatin1String(".xml"))) return loadXml(fi.absoluteFilePath(), name);
  if (lower.endsWith(QLatin1String(".bin"))) return loadBin(fi.absoluteFilePath(), name);
  return loadArchive(fi.absoluteFilePath(), name);
}

}  // namespace params
