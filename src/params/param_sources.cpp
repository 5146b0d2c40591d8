#include "params/param_sources.h"

#include <QFileInfo>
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

ParamRecordSet recordSetOf(TParamStore& p, TCONTEXT& context, TINFO& info) {
  ParamRecordSet r;
  r.CONTEXT = spanOf(context);
  r.PARAMCONFTX = spanOf(p.PARAMCONFTX);
  r.PARAMCONFTX_OLD = spanOf(p.PARAMCONFTX_OLD);
  r.PARAMCOMMTX = spanOf(p.PARAMCOMMTX);
  r.PARAMCONFRX = spanOf(p.PARAMCONFRX);
  r.PARAMCONFRX_OLD = spanOf(p.PARAMCONFRX_OLD);
  r.PARAMCOMMRX = spanOf(p.PARAMCOMMRX);
  r.PARAMLN = spanOf(p.PARAMLN);
  r.PARAMTCP = spanOf(p.PARAMTCP);
  r.INFO = spanOf(info);
  return r;
}

// Kind and version from the context record, as the context display takes them.
void describe(ParamSet& s, const TStore& store) {
  const ParamSet d = paramSetFromStore(store, s.name);
  s.firmware = d.firmware;
  s.serial = d.serial;
  kindFromVersionText(s.firmware, &s.tx, &s.rx);
  s.verPo = firmwareFromText(s.firmware);
}

}  // namespace

LoadedSet loadParamFolder(const QString& folder, const QString& name) {
  LoadedSet out;
  auto store = std::make_unique<TStore>();
  const ParamRecordSet records = recordSetOf(store->params, store->CONTEXT, store->PASSPORT.INFO);
  QString why;
  // The context comes first: it names the kind and the version the others are laid out by.
  if (!LOADPARAM(folder, QStringLiteral("Zarnik_context"), 0, records, &why)) {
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
    if (!LOADPARAM(folder, base, out.set.verPo, records, &why)) out.problems << base + QStringLiteral(".br: ") + why;
  }
  out.set.serial = passport::fieldText(store->PASSPORT.INFO, IF_DEVNUM).trimmed();
  out.set.records = store->params;
  out.ok = true;
  return out;
}

namespace {

LoadedSet loadXml(const QString& path, const QString& name) {
  LoadedSet out;
  auto rec = std::make_unique<TConfigRecords>();
  const configxml::FileResult r = configxml::READXMLCFG(path, *rec);
  if (!r.ok) {
    out.error = r.missing ? QStringLiteral("файл не найден") : r.error;
    return out;
  }
  auto store = std::make_unique<TStore>();
  configfile::configToStore(*store, *rec);
  out.set.name = name;
  describe(out.set, *store);
  out.set.records = store->params;
  out.ok = true;
  return out;
}

LoadedSet loadBin(const QString& path, const QString& name) {
  LoadedSet out;
  auto rec = std::make_unique<TConfigRecords>();
  const configbin::BinResult r = configbin::LOADPARAMBIN(path, {}, *rec);
  if (!r.ok) {
    out.error = r.missing ? QStringLiteral("файл не найден") : r.error;
    return out;
  }
  auto store = std::make_unique<TStore>();
  configfile::configToStore(*store, *rec);
  out.set.name = name;
  describe(out.set, *store);
  // The file's own kind and version, when it carries them.
  out.set.verPo = r.unit.VER_PO;
  out.set.tx = r.unit.BTX;
  out.set.rx = r.unit.BRX;
  out.set.records = store->params;
  out.ok = true;
  return out;
}

}  // namespace

LoadedSet loadParamSet(const QString& path) {
  const QFileInfo fi(path);
  const QString name = fi.fileName();
  if (fi.isDir()) {
    QString folder = fi.absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return loadParamFolder(folder, name);
  }
  LoadedSet bad;
  if (!fi.exists()) {
    bad.error = QStringLiteral("файл не найден");
    return bad;
  }
  const QString lower = name.toLower();
  if (lower.endsWith(QLatin1String(".xml"))) return loadXml(fi.absoluteFilePath(), name);
  if (lower.endsWith(QLatin1String(".bin"))) return loadBin(fi.absoluteFilePath(), name);
  archive::UnpackedArchive unpacked(fi.absoluteFilePath());
  if (!unpacked.ok()) {
    bad.error = unpacked.reason();
    return bad;
  }
  LoadedSet out = loadParamFolder(unpacked.folder(), name);
  unpacked.remove();
  return out;
}

}  // namespace params
