#include "core/ui/splitter_memory.h"

#include <QList>
#include <QSplitter>
#include <QStringList>
#include <QTimer>

#include "common/ini_file.h"

namespace splitter_memory {

QList<int> parseSizes(const QString& text, int panes) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (panes < 1 || parts.size() != panes) return {};
  QList<int> out;
  for (const QString& p : parts) {
    bool ok = false;
    const int v = p.trimmed().toInt(&ok);
    if (!ok || v <= 0 || v > 100000) return {};
    out << v;
  }
  return out;
}

QString sizesText(const QList<int>& sizes) {
  QStringList parts;
  for (int v : sizes) parts << QString::number(v);
  return parts.join(QLatin1Char(','));
}

}  // namespace splitter_memory

namespace {

// Lives as the splitter's child: writes the last sizes a while after a move,
// and at the end when that write is still due (the splitter itself is then
// half destroyed, so the sizes are taken at the move).
class SplitterMemory : public QObject {
 public:
  SplitterMemory(QSplitter* s, QString path, QString section, QString key)
      : QObject(s), path_(std::move(path)), section_(std::move(section)), key_(std::move(key)) {
    timer_.setSingleShot(true);
    timer_.setInterval(400);
    connect(&timer_, &QTimer::timeout, this, [this] { write(); });
    connect(s, &QSplitter::splitterMoved, this, [this, s] {
      sizes_ = s->sizes();
      timer_.start();
    });
  }
  ~SplitterMemory() override {
    if (timer_.isActive()) write();
  }

 private:
  void write() {
    timer_.stop();
    if (sizes_.isEmpty()) return;
    IniFile ini;
    ini.load(path_);  // a missing file starts empty
    ini.writeString(section_, key_, splitter_memory::sizesText(sizes_));
    ini.save(path_);  // window settings: a failure leaves the old position
  }

  QString path_, section_, key_;
  QList<int> sizes_;
  QTimer timer_;
};

}  // namespace

void rememberSplitter(QSplitter* splitter, const QString& iniPath, const QString& section, const QString& key) {
  if (!splitter || iniPath.isEmpty()) return;
  const IniFile ini(iniPath);
  const QList<int> sizes =
      splitter_memory::parseSizes(ini.readString(section, key, QString()), splitter->count());
  if (!sizes.isEmpty()) splitter->setSizes(sizes);
  new SplitterMemory(splitter, iniPath, section, key);
}
