// Unpacking any bytes as a ZIP archive into a scratch folder: nothing may
// appear outside that folder, and no symbolic link anywhere in it.
//
// Three looks, none of which trusts the unpacker:
//  - the scratch tree is walked whole: only the target's content, the
//    archive and the folders above the target may be there, and no link;
//  - every path an entry name could reach (its name as stored and as the
//    CP866 rename makes it, taken literally: absolute, or relative to the
//    target with its ".." elements resolved), and every folder on the way,
//    must not appear outside the scratch tree when it was not there before;
//  - the names in /tmp, /dev/shm (where the scratch lives) and every folder
//    above the scratch are listed before and after: a new name there that is
//    an element of an entry name came from the archive. (Other programs make
//    files there too, so names the archive does not carry are not counted.)
// The scratch folder is the process's own and is reused by every input; the
// walks use the C library, not Qt, so the target spends its time unpacking.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_zip.h"
#include "fuzz_support.h"

namespace {

std::string g_root;    // <scratch>
std::string g_target;  // <scratch>/a/b/target
std::string g_zip;     // <scratch>/in.zip
std::string g_bad;     // the first unexpected path of a walk
bool g_link = false;

bool under(const std::string& path, const std::string& dir) {
  return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         (path.size() == dir.size() || path[dir.size()] == '/');
}

int checkOne(const char* path, const struct stat*, int flag, struct FTW*) {
  const std::string p(path);
  if (flag == FTW_SL || flag == FTW_SLN) {
    g_link = true;
    if (g_bad.empty()) g_bad = p;
    return 0;
  }
  // Expected: the target and what is below it, the archive, and the root,
  // "a" and "a/b" on the way to the target.
  const bool expected = under(p, g_target) || p == g_zip || p == g_root || p == g_root + "/a" ||
                        p == g_root + "/a/b";
  if (!expected && g_bad.empty()) g_bad = p;
  return 0;
}

int removeOne(const char* path, const struct stat*, int flag, struct FTW*) {
  return flag == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Names in a folder (not below it).
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) out.insert(e->d_name);
    ::closedir(d);
  }
  return out;
}

// The entry names of the archive as stored, read from the bytes with the ZIP
// library; none when it is no archive the library reads.
std::vector<std::string> entryNames(const uint8_t* data, size_t size) {
  std::vector<std::string> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &err);
  if (!src) return out;
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i)
    if (const char* name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW)) out.emplace_back(name);
  zip_discard(za);
  zip_error_fini(&err);
  return out;
}

// Every path the name reaches on its way, with "." and ".." resolved as the
// file system would resolve them without links: from "/" for an absolute
// name, else from the target.
std::vector<std::string> pathsOf(const std::string& name) {
  std::vector<std::string> parts;
  std::string start = name.starts_with('/') ? std::string() : g_target;
  size_t i = 0;
  // The target's own elements first, so that ".." can climb above it.
  for (size_t j = 1; j <= start.size(); ++j)
    if (j == start.size() || start[j] == '/') {
      parts.push_back(start.substr(i + 1, j - i - 1));
      i = j;
    }
  std::vector<std::string> out;
  size_t k = 0;
  while (k <= name.size()) {
    size_t e = name.find('/', k);
    if (e == std::string::npos) e = name.size();
    const std::string el = name.substr(k, e - k);
    k = e + 1;
    if (el.empty() || el == ".") continue;
    if (el == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(el);
    }
    std::string p;
    for (const std::string& x : parts) p += "/" + x;
    out.push_back(p.empty() ? "/" : p);
  }
  return out;
}

std::vector<std::string> elementsOf(const std::string& name) {
  std::vector<std::string> out;
  size_t k = 0;
  while (k <= name.size()) {
    size_t e = name.find('/', k);
    if (e == std::string::npos) e = name.size();
    if (e > k) out.push_back(name.substr(k, e - k));
    k = e + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString root = fuzz::scratchRoot().path();
  static const QString zip = root + QStringLiteral("/in.zip");
  static const QString target = root + QStringLiteral("/a/b/target");
  // Folders whose names are compared before and after: /tmp, /dev/shm and
  // every folder above the scratch.
  static std::vector<std::string> watched;
  static const bool made = [] {
    g_root = QFile::encodeName(root).toStdString();
    g_target = QFile::encodeName(target).toStdString();
    g_zip = QFile::encodeName(zip).toStdString();
    watched = {"/tmp", "/dev/shm"};
    for (std::string p = g_root; p.size() > 1;) {
      p = p.substr(0, p.rfind('/'));
      if (p.empty()) p = "/";
      if (std::find(watched.begin(), watched.end(), p) == watched.end()) watched.push_back(p);
    }
    return QDir().mkpath(target);
  }();
  if (!made) fuzz::fail("the scratch folder %s could not be made", g_target.c_str());

  // What the archive names, as stored and as the rename would make it.
  std::vector<std::string> names = entryNames(data, size);
  const size_t stored = names.size();
  for (size_t i = 0; i < stored; ++i) {
    const QByteArray renamed = archive::ENDPATHCP866TOUTF8(QByteArray::fromStdString(names[i]));
    if (renamed.toStdString() != names[i]) names.push_back(renamed.toStdString());
  }
  std::set<std::string> elements;
  struct Reach {
    std::string path;
    std::string name;
  };
  std::vector<Reach> reach;  // outside the scratch tree and not there before
  for (const std::string& n : names) {
    for (const std::string& e : elementsOf(n)) elements.insert(e);
    for (const std::string& p : pathsOf(n))
      if (!under(p, g_root) && !exists(p)) reach.push_back({p, n});
  }
  std::vector<std::set<std::string>> before;
  for (const std::string& w : watched) before.push_back(namesIn(w));

  fuzz::writeScratchFile(QStringLiteral("in.zip"), QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                                           qsizetype(size)));
  (void)archive::unpackArchive(zip, target);

  g_bad.clear();
  g_link = false;
  ::nftw(g_root.c_str(), checkOne, 16, FTW_PHYS);
  if (g_link) fuzz::fail("a symbolic link was made: %s", g_bad.c_str());
  if (!g_bad.empty()) fuzz::fail("outside the target folder: %s", g_bad.c_str());
  for (const Reach& r : reach)
    if (exists(r.path)) fuzz::fail("entry \"%s\" made %s outside the scratch folder", r.name.c_str(), r.path.c_str());
  for (size_t i = 0; i < watched.size(); ++i) {
    const std::set<std::string> now = namesIn(watched[i]);
    for (const std::string& n : now)
      if (!before[i].count(n) && elements.count(n))
        fuzz::fail("%s/%s appeared, an element of an entry name", watched[i].c_str(), n.c_str());
  }
  // Empty the target for the next input, keeping the folder itself.
  ::nftw(g_target.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
  ::mkdir(g_target.c_str(), 0777);
  return 0;
}
