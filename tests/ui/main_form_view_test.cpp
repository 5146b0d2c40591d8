// The main window: the start panel and view, exit and about, the exchange
// log, the display panel and the layout at its minimum and working sizes.
#include "tests/ui/main_form_rig.h"

namespace {

using namespace mainformtest;

TEST_F(MainFormTest, StartPanelBr) {
  create();
  int loads = 0;
  bool loadSucceeds = false;
  w->actionList().setHandler("aFileLoadAll", [&] {
    ++loads;
    if (loadSucceeds) store.FLAG_LOAD_PARAM = true;
  });
  // No unit, the load fails or is cancelled: the start view stays.
  QTest::mouseClick(w->PanelBr, Qt::LeftButton);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(store.FLAG_MIN_VIEW);
  EXPECT_TRUE(w->PanelHide->isVisibleTo(w.get()));
  EXPECT_TRUE(fills.isEmpty());
  // The load went through: the start view is left and the tree refilled.
  loadSucceeds = true;
  w->PanelBrClick();
  EXPECT_EQ(loads, 2);
  EXPECT_FALSE(store.FLAG_MIN_VIEW);
  EXPECT_FALSE(w->PanelHide->isVisibleTo(w.get()));
  EXPECT_EQ(fills, QList<bool>({false}));
  EXPECT_TRUE(a("aFileSaveXml")->isVisible());  // REFRESH_VIS ran: parameters loaded, no unit
  // A link failure later does not bring the start panel back.
  w->syncStartPanel();
  EXPECT_FALSE(w->PanelHide->isVisibleTo(w.get()));
}

TEST_F(MainFormTest, StartPanelBrWithUnitLeavesAtOnce) {
  create();
  int loads = 0;
  w->actionList().setHandler("aFileLoadAll", [&] { ++loads; });
  store.LINKED = true;
  w->PanelBrClick();
  EXPECT_EQ(loads, 0);
  EXPECT_FALSE(store.FLAG_MIN_VIEW);
  EXPECT_FALSE(w->PanelHide->isVisibleTo(w.get()));
  EXPECT_TRUE(a("aWriteClock")->isVisible());
}

TEST_F(MainFormTest, StartPanelXml) {
  create();
  QStringList names;
  bool loadSucceeds = false;
  w->actionList().setHandler("aFileLoadXml", [&] {
    names << store.XML_NAME;
    if (loadSucceeds) store.FLAG_LOAD_XML = true;
  });
  // Dialog closed without a choice: the caption (user name) is handed over; the load fails.
  w->PanelXmlClick();
  EXPECT_EQ(prompt.offlineCaptions, QStringList({QStringLiteral("Неавторизованный пользователь")}));
  EXPECT_EQ(names, QStringList({QStringLiteral("Неавторизованный пользователь")}));
  EXPECT_TRUE(store.FLAG_MIN_VIEW);
  // A version chosen and loaded.
  store.setPassportUser(QStringLiteral("Петров"));
  prompt.offlines.push_back({true, QStringLiteral("ZOD Rx НЧ")});
  loadSucceeds = true;
  QTest::mouseClick(w->PanelXml, Qt::LeftButton);
  EXPECT_EQ(prompt.offlineCaptions.last(), QStringLiteral("Петров"));
  EXPECT_EQ(names.last(), QStringLiteral("ZOD Rx НЧ"));
  EXPECT_FALSE(store.FLAG_MIN_VIEW);
  EXPECT_FALSE(w->PanelHide->isVisibleTo(w.get()));
  // Out of the start view the dialog is not asked again.
  w->PanelXmlClick();
  EXPECT_EQ(prompt.offlineCaptions.size(), 2);
  EXPECT_EQ(names.size(), 3);
}

TEST_F(MainFormTest, ExitAndAbout) {
  create();
  QTest::mouseClick(w->PanelExit, Qt::LeftButton);
  EXPECT_EQ(quits, 1);
  a("aExit")->trigger();
  EXPECT_EQ(quits, 2);
  a("aAbout")->trigger();
  ASSERT_EQ(prompt.abouts.size(), 1);
  EXPECT_TRUE(prompt.abouts[0].startsWith(QStringLiteral("Программа для ZOD Зарник\r версия 1.31 от 21.01.2026\r")));
}

// With no unit found at start, the start panel offers the connection
// choice beside "НЕТ подключения к устройству": a port or an address, and
// a button that connects with it (switching serial/Ethernet when needed).
TEST_F(MainFormTest, StartViewWayToConnect) {
  create({"ttyS0", "ttyUSB0"});
  w->show();
  ASSERT_TRUE(zltest::waitFor([&] { return w->isVisible(); }));
  ASSERT_TRUE(w->gbStartLink->isVisibleTo(w.get()));
  EXPECT_EQ(w->cbStartMode->currentIndex(), 0);
  EXPECT_EQ(w->cbStartPort->count(), 2);
  EXPECT_EQ(w->cbStartPort->currentText(), QStringLiteral("ttyUSB0"));
  EXPECT_TRUE(w->cbStartPort->isVisibleTo(w.get()));
  EXPECT_FALSE(w->edStartAddr->isVisibleTo(w.get()));
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) w->grab().save(shots + "/start_connect.png");

  // A device the scan did not list, typed in: it becomes the port and aLink runs.
  executed.clear();
  w->cbStartPort->setCurrentText(QStringLiteral("/dev/pts/77"));
  w->btnStartLink->click();
  EXPECT_EQ(w->cbPort->currentText(), QStringLiteral("/dev/pts/77"));
  EXPECT_EQ(executed, QStringList{"aLink"});

  // Ethernet chosen in serial mode: the switch runs with the address set.
  executed.clear();
  w->cbStartMode->setCurrentIndex(1);
  EXPECT_TRUE(w->edStartAddr->isVisibleTo(w.get()));
  EXPECT_FALSE(w->cbStartPort->isVisibleTo(w.get()));
  w->edStartAddr->setText(QStringLiteral(" 10.0.0.7 "));
  w->edStartPort->setText(QStringLiteral("502"));
  if (!shots.isEmpty()) w->grab().save(shots + "/start_connect_tcp.png");
  w->btnStartLink->click();
  EXPECT_EQ(executed, QStringList{"aEthernet"});
  EXPECT_EQ(w->edTcpAddr->text(), QStringLiteral("10.0.0.7"));
  EXPECT_EQ(w->edTcpPort->text(), QStringLiteral("502"));

  // An empty port choice is told, nothing runs.
  executed.clear();
  w->cbStartMode->setCurrentIndex(0);
  w->cbStartPort->setCurrentText(QString());
  w->btnStartLink->click();
  EXPECT_TRUE(executed.isEmpty());
  EXPECT_EQ(w->statusText(0), QStringLiteral("Не выбран порт подключения"));
}

TEST_F(MainFormTest, ExchangeLogTakesTheClientArea) {
  create();
  w->show();
  ASSERT_TRUE(zltest::waitFor([&] { return w->isVisible(); }));
  a("aSerLog")->setChecked(true);
  w->resize(1200, 700);
  zltest::waitFor([&] { return w->lbListLink->width() > 100; }, 1000);
  const QWidget* c = w->centralWidget();
  EXPECT_EQ(w->lbListLink->width(), c->width() - 20);
  EXPECT_EQ(w->lbListLink->height(), c->height() - 20);
  a("aSerLog")->setChecked(false);
  w->resize(1059, 570);
  zltest::waitFor([&] { return w->lbListLink->width() == 80; }, 1000);
  EXPECT_EQ(w->lbListLink->size(), QSize(80, 25));
  // The file tree reaches the status bar.
  const QPoint treeBottom = w->gbTree->mapTo(w.get(), QPoint(0, w->gbTree->height()));
  EXPECT_NEAR(treeBottom.y(), w->statusBar()->y(), 8);
}

// Settings that cannot be written are told in a message box when the window
// goes, not only on standard error.
TEST_F(MainFormTest, UnsavedSettingsAreToldAtExit) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("config.ini"));  // a folder where the file should go
  create();
  w.reset();
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].startsWith(QStringLiteral("Настройки не сохранены: не удалось записать ") + iniPath()))
      << prompt.messages[0].toStdString();
}

// Long exchange-log lines are read whole: the list scrolls sideways and
// cuts nothing with "…".
TEST_F(MainFormTest, ExchangeLogScrollsSideways) {
  create();
  w->show();
  ASSERT_TRUE(zltest::waitFor([&] { return w->isVisible(); }));
  const QString header = QStringLiteral("[  time :  9:5:3.70  ]    Передача:   ( Идент. № rdParamTx,  станция № 1,  "
                                        "код функции 49h,    адрес обращения 0090h,    кол-во байт 145,    важность 2 )");
  w->lbListLink->addItems({QStringLiteral("short"), header});
  w->lbListLink->setGeometry(10, 10, 400, 200);
  w->lbListLink->setVisible(true);
  zltest::waitFor([] { return false; }, 50);
  EXPECT_EQ(w->lbListLink->textElideMode(), Qt::ElideNone);
  EXPECT_GT(w->lbListLink->horizontalScrollBar()->maximum(), 0);
  const QRect item = w->lbListLink->visualItemRect(w->lbListLink->item(1));
  EXPECT_GE(item.width(), w->lbListLink->fontMetrics().horizontalAdvance(header)) << "the whole line is laid out";
}

// The display panel takes its height from its font: a large fixed-pitch
// font is not clipped, and the file tree moves down below the panel.
TEST_F(MainFormTest, DisplayPanelFollowsItsFont) {
  create();
  w->show();
  ASSERT_TRUE(zltest::waitFor([&] { return w->isVisible(); }));
  for (int points : {17, 30}) {
    QFont big = w->lblStr1->font();
    big.setPointSize(points);
    w->lblStr1->setFont(big);
    w->lblStr2->setFont(big);
    w->lblStr1->setText(QStringLiteral("ZOD Tx  Введён"));
    w->lblStr2->setText(QStringLiteral("ПА1 ПА2 ВЧ"));
    w->fitDisplayPanel();
    zltest::waitFor([] { return false; }, 50);
    for (QLabel* l : {w->lblStr1, w->lblStr2})
      EXPECT_GE(l->height(), l->fontMetrics().height()) << points;
    EXPECT_LE(w->GroupBox1->geometry().bottom(), w->gbTree->y()) << points;
    EXPECT_TRUE(w->centralWidget()->rect().contains(w->gbTree->geometry())) << points;
  }
}

// The window does not shrink below the size at which every group is whole.
TEST_F(MainFormTest, MinimumSizeKeepsEveryGroupVisible) {
  create({"ttyS0"});
  store.VER_PO = 70;
  w->leaveStartView();
  w->REFRESH_VIS(true);
  w->show();
  ASSERT_TRUE(zltest::waitFor([&] { return w->isVisible(); }));
  const QSize min = w->minimumSize();
  EXPECT_GT(min.width(), 0);
  EXPECT_LE(min.width(), 1059);
  EXPECT_LE(min.height(), 570);
  w->resize(300, 200);
  zltest::waitFor([] { return false; }, 100);
  EXPECT_GE(w->width(), min.width());
  EXPECT_GE(w->height(), min.height());
  const QWidget* c = w->centralWidget();
  for (QGroupBox* g : c->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
    if (g->isVisibleTo(w.get())) {
      EXPECT_TRUE(c->rect().contains(g->geometry())) << g->objectName().toStdString();
    }
  w->resize(1059, 570);
}

// Everything readable at 1059 x 570: no label cut, no group outside the
// window, no two groups on top of each other. With ZL_SCREENSHOT_DIR set,
// pictures of both views are saved there.
TEST_F(MainFormTest, TidyAt1059x570) {
  create({"ttyS0", "ttyUSB0"});
  w->lblStr1->setText(QStringLiteral("ZOD Tx  Введён  "));
  w->lblStr2->setText(QStringLiteral("ПА1 ПА2 ПА17 ВЧ"));
  w->lblDeviceHeader->setText(QStringLiteral("ZOD \"Зарник\" Tx"));
  w->lblVerPo->setText(QStringLiteral("ВЕРСИЯ ПО ZOD Тх 7.0"));
  w->lblRegime->setText(QStringLiteral("Режим : Выведен"));
  w->lblDataTime->setText(QStringLiteral("14 : 07 : 09      25 сентября 2026г"));
  w->lbl_U1->setText(QStringLiteral("U вч = 123.4 V."));
  w->lbl_I1->setText(QStringLiteral("I вч = 12.34 A."));
  w->lbl_I2->setText(QStringLiteral("I вч 2 = 1.23 A."));
  w->setStatusText(0, QStringLiteral("TCP : порт=3000, адрес=192.168.100.200"));
  w->show();
  ASSERT_TRUE(zltest::waitFor([&] { return w->isVisible(); }));
  zltest::waitFor([] { return false; }, 100);
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) w->grab().save(shots + "/main_start.png");

  store.VER_PO = 70;
  store.LINKED = true;
  w->leaveStartView();
  w->REFRESH_VIS(true);
  for (int i = 0; i < 32; i += 3) w->led_pa[i]->SetLed(RED_LED);
  w->led_ser->SetLed(GREEN_LED);
  w->led_link->SetLed(GREEN_LED);
  w->led_read->SetLed(GREEN_LED);
  w->led_write->SetLed(BLUE_LED);
  w->led_kch->SetLed(GREEN_LED);
  w->led_alarm->SetLed(RED_LED);
  zltest::waitFor([] { return false; }, 100);
  if (!shots.isEmpty()) w->grab().save(shots + "/main_work.png");
  if (!shots.isEmpty()) {
    store.LINKED = false;
    a("aEthernet")->setChecked(true);
    w->CONNECT();
    w->REFRESH_VIS(true);
    zltest::waitFor([] { return false; }, 100);
    w->grab().save(shots + "/main_offline_eth.png");
    store.LINKED = true;
    a("aEthernet")->setChecked(false);
    w->CONNECT();
    w->REFRESH_VIS(true);
  }

  const QWidget* c = w->centralWidget();
  for (QLabel* l : c->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(w.get()) || l->text().isEmpty() || l->wordWrap()) continue;
    EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    EXPECT_GE(l->height(), l->fontMetrics().height()) << l->text().toStdString();
  }
  QList<QGroupBox*> boxes;
  for (QGroupBox* g : c->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
    if (g->isVisibleTo(w.get())) boxes << g;
  for (QGroupBox* g : boxes) {
    EXPECT_TRUE(c->rect().contains(g->geometry())) << g->objectName().toStdString();
    EXPECT_GE(g->height(), g->minimumSizeHint().height()) << g->objectName().toStdString();
    EXPECT_GE(g->width(), g->minimumSizeHint().width()) << g->objectName().toStdString();
    for (QGroupBox* o : boxes) {
      if (o == g) continue;
      EXPECT_FALSE(g->geometry().intersects(o->geometry()))
          << g->objectName().toStdString() << " / " << o->objectName().toStdString();
    }
  }
  for (QLabel* p : w->statusBar()->findChildren<QLabel*>())
    EXPECT_LE(p->geometry().right(), w->width()) << p->objectName().toStdString();
}

}  // namespace
