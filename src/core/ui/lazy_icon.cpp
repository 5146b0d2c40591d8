/*
 * Puts off building an icon until Qt asks its engine for pixels or sizes. Every such call goes
 * through real(), which runs the maker on first use and keeps the result, while the null check and
 * the key are answered without it.
 */
#include "core/ui/lazy_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

class LazyIconEngine : public QIconEngine {
 public:
  explicit LazyIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

  void paint(QPainter* p, const QRect& r, QIcon::Mode m, QIcon::State s) override {
    real().paint(p, r, Qt::AlignCenter, m, s);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode m, QIcon::State s) override { return real().pixmap(size, m, s); }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode m, QIcon::State s, qreal scale) override {
    return real().pixmap(size, scale, m, s);
  }
  QSize actualSize(const QSize& size, QIcon::Mode m, QIcon::State s) override { return real().actualSize(size, m, s); }
  QList<QSize> availableSizes(QIcon::Mode m, QIcon::State s) override { return real().availableSizes(m, s); }
  // Asked by every button and menu that shows the icon: answered without
  // reading the images.
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("zl-lazy"); }
  // A clone of a built icon shares the result; one cloned earlier runs the maker again for itself.
  QIconEngine* clone() const override {
    auto* e = new LazyIconEngine(make_);
    e->real_ = real_;
    e->made_ = made_;
    return e;
  }

 private:
  const QIcon& real() {
    if (!made_) {
      // Set before the call, so a maker that returns an empty icon is not asked again.
      made_ = true;
      if (make_) real_ = make_();
    }
    return real_;
  }

  std::function<QIcon()> make_;
  QIcon real_;
  bool made_ = false;
};

}  // namespace

namespace lazyicon {

// QIcon takes ownership of the engine.
QIcon make(std::function<QIcon()> make) { return QIcon(new LazyIconEngine(std::move(make))); }

}  // namespace lazyicon
