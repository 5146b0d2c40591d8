// The whole path of zarnik-cli show on a ZIP archive built from the
// fuzzer's bytes: the private unpack, the load-all and every loader behind
// it (context and parameter files, passport, version-7 and old journals,
// measurements). Whatever the archive holds, show ends with 0 or 2, never
// leaves its private folder behind, a refused archive says why, and the
// JSON form of what it shows parses.
//
// Input: a mode byte, then entries of [name byte][length u16][data]. The
// name byte picks one of the files an archive of a unit holds (under the
// archive's own folder, as the program packs it) or, for the high values, a
// name taken from the input. Mode bit 0: the rest of the input is written as
// the archive's bytes instead (libzip's reading of hostile archives).
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <vector>

#include "cli/cli_show.h"
#include "cli/cli_text.h"
#include "fuzz_support.h"

namespace {

const char* const kNames[] = {"Zarnik_context.br", "Param_tx.br",     "Param_rx.br",     "Param_ln.br",
                              "Param_tcp.br",      "Info_tx.br",      "Info_rx.br",      "events_v7_tx.br",
                              "events_v7_rx.br",   "events_tx.br",    "events_rx.br",    "izm_tx.br",
                              "izm_rx.br",         "events_v7.br",    "notes.csv"};
constexpr int kNameCount = int(sizeof(kNames) / sizeof(kNames[0]));

void buildZip(fuzz::Bytes& in, const QString& path) {
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return;
  std::vector<QByteArray> keep;  // libzip reads the buffers when the archive is closed
  keep.reserve(64);
  for (int n = 0; n < 64 && in.left() > 0; ++n) {
    const uint8_t pick = in.u8();
    QByteArray name;
    if (pick < 0xF0) {
      name = QByteArray("Read_x/") + kNames[pick % kNameCount];
    } else {
      name = in.take(in.u8() % 48);
      if (name.isEmpty() || name.contains('\0')) continue;
    }
    keep.push_back(in.take(in.u16()));
    const QByteArray& data = keep.back();
    zip_source_t* s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
    if (!s) break;
    if (zip_file_add(z, name.constData(), s, ZIP_FL_OVERWRITE) < 0) zip_source_free(s);
  }
  if (zip_close(z) != 0) zip_discard(z);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  // show unpacks below the system's temporary folder: the scratch folder here.
  qputenv("TMPDIR", QFile::encodeName(fuzz::scratchRoot().path() + QStringLiteral("/tmp")));
  QDir().mkpath(fuzz::scratchRoot().path() + QStringLiteral("/tmp"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t mode = in.u8();
  const QString zip = fuzz::scratchRoot().path() + QStringLiteral("/Read_x.zip");
  QFile::remove(zip);
  if (mode & 1)
    fuzz::writeScratchFile(QStringLiteral("Read_x.zip"), in.rest());
  else
    buildZip(in, zip);
  const cli::ShowResult r = cli::showFile(zip);
  if (r.exitCode != 0 && r.exitCode != 2) fuzz::fail("show ended with %d", r.exitCode);
  if (r.exitCode == 2 && r.error.isEmpty()) fuzz::fail("show refused the archive without a reason");
  // show --json parses, whatever bytes the passport and the names held.
  if (!r.text.isEmpty()) {
    QJsonParseError err;
    const QJsonDocument j = QJsonDocument::fromJson(cli::jsonText(r.json).toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !j.isObject())
      fuzz::fail("show --json does not parse: %s", qPrintable(err.errorString()));
  }
  // The private folder goes, whatever happened in it.
  const QString tmp = fuzz::scratchRoot().path() + QStringLiteral("/tmp");
  QDirIterator left(tmp, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (left.hasNext()) fuzz::fail("show left %s behind", qPrintable(left.next()));
  return 0;
}
