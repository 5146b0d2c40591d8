#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/ui/status_panel.h"

namespace {

// Counts the layout requests that reach a widget.
struct LayoutRequests : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
};

struct Bar {
  QWidget window;
  QStatusBar* bar = new QStatusBar(&window);
  StatusPanel* panel = new StatusPanel(QStringLiteral("Действия"), bar);
  Bar() {
    auto* l = new QHBoxLayout(&window);
    l->addWidget(bar);
    panel->setFixedWidth(120);
    bar->addWidget(panel);
    window.resize(400, 60);
    window.show();
    QCoreApplication::processEvents();
  }
};

}  // namespace

// The link's panel changes its text twice per exchange: the panel keeps its
// size, so the status bar is not laid out again each time, and a text says
// what it said before without any work.
TEST(StatusPanel, NewTextsKeepThePanelsSizeAndTheBarsLayout) {
  Bar b;
  const QSize size = b.panel->size();
  LayoutRequests requests;
  b.bar->installEventFilter(&requests);
  for (const char* text : {"", "Чтение 114 байт", "", "Чтение  12 байт", "Ошибка связи"}) {
    b.panel->setFullText(QString::fromUtf8(text));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.panel->fullText(), QString::fromUtf8(text));
    EXPECT_EQ(b.panel->text(), QString::fromUtf8(text));
    EXPECT_EQ(b.panel->size(), size) << text;
  }
  EXPECT_EQ(requests.count, 0);
}

TEST(StatusPanel, LongTextEndsInAnEllipsisAndStandsWholeInTheToolTip) {
  Bar b;
  const QString longText = QStringLiteral("Ошибка сохранения файла : ") + QString(60, QLatin1Char('x'));
  b.panel->setFullText(longText + QStringLiteral("\r\nвторая строка"));
  EXPECT_TRUE(b.panel->text().endsWith(QChar(0x2026))) << b.panel->text().toStdString();
  EXPECT_EQ(b.panel->toolTip(), longText + QStringLiteral(" вторая строка"));
  EXPECT_EQ(b.panel->fullText(), longText + QStringLiteral("\r\nвторая строка"));
  // The same text again, then a short one: the tool tip goes with the ellipsis.
  b.panel->setFullText(longText + QStringLiteral("\r\nвторая строка"));
  EXPECT_TRUE(b.panel->text().endsWith(QChar(0x2026)));
  b.panel->setFullText(QStringLiteral("Готово"));
  EXPECT_EQ(b.panel->text(), QStringLiteral("Готово"));
  EXPECT_TRUE(b.panel->toolTip().isEmpty());
  // A wider panel shows more of a long text.
  b.panel->setFullText(longText);
  const int shown = int(b.panel->text().size());
  b.panel->setFixedWidth(300);
  QCoreApplication::processEvents();
  EXPECT_GT(int(b.panel->text().size()), shown);
}
