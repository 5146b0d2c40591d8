// Icons made at start read their images only when first drawn: the icon of
// every action of every window is made with the window, most are never shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>

#include "app/ui/action_list.h"
#include "core/ui/lazy_icon.h"

namespace {

QIcon styleIcon() { return QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton); }

TEST(LazyIcon, ReadOnceWhenFirstDrawnAndDrawnAsTheRealOne) {
  int made = 0;
  const QIcon lazy = lazyicon::make([&] {
    ++made;
    return styleIcon();
  });
  QAction a;
  a.setIcon(lazy);
  EXPECT_FALSE(a.icon().isNull());  // asked by every button that shows it
  EXPECT_EQ(made, 0);

  const QImage drawn = a.icon().pixmap(QSize(16, 16)).toImage();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(drawn, styleIcon().pixmap(QSize(16, 16)).toImage());
  EXPECT_EQ(a.icon().availableSizes(), styleIcon().availableSizes());
  EXPECT_EQ(a.icon().actualSize(QSize(64, 64)), styleIcon().actualSize(QSize(64, 64)));
  EXPECT_EQ(made, 1);
}

// The action table's icons: known keys draw, an unknown key has none.
TEST(LazyIcon, ActionIconsByKey) {
  EXPECT_FALSE(ActionList::iconFor(QStringLiteral("save")).pixmap(QSize(16, 16)).isNull());
  EXPECT_TRUE(ActionList::iconFor(QStringLiteral("no such icon")).isNull());
}

}  // namespace
