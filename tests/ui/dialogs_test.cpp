/*
 * Drives the password, offline and about dialogs in two ways: built directly, to read their layout
 * and typing rules, and run through the RUN... functions, to check what the caller gets back. Such
 * a call blocks until the dialog closes, so those tests first hand whenModal a function that will
 * fill in and close the dialog, then make the call and check its results. Out variables are used
 * again from one run to the next, so the order of the runs matters.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

#include "common/mnemonic.h"
#include "app/ui/about_form.h"
#include "app/ui/offline_dlg.h"
#include "app/ui/password_form.h"
#include "common/string_tables.h"

namespace {

// Runs f on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> f) {
  // The timer fires in the dialog's own event loop, so whenModal has to come before the blocking
  // call. It asks again every 10 ms until a modal widget is active; with no dialog to follow, it
  // would wait and run f on a later one.
  auto* t = new QTimer;
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, [t, f] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopped first, so that events handled inside f cannot run it a second time. deleteLater
      // and not delete, since the running lambda, and f with it, belongs to this timer's
      // connection.
      t->stop();
      t->deleteLater();
      f(w);
    }
  });
  t->start();
}

TEST(PasswordForm, Layout) {
  Tpassword_form f;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Ввод пароля"));
  EXPECT_EQ(f.size(), QSize(483, 172));
  EXPECT_EQ(mnemonic::plain(f.Button1->text()), QStringLiteral("Применить и закрыть"));
  EXPECT_EQ(f.Button1->toolTip(), QStringLiteral("Закрыть окно"));
  EXPECT_EQ(f.edPassword->maxLength(), 4);
  EXPECT_EQ(f.edPassword->echoMode(), QLineEdit::Password);
  QStringList texts;
  for (QLabel* l : f.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Имя пользователя")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Пароль (4 цифры)")));
  // Digits only, four at most.
  QTest::keyClicks(f.edPassword, "12a345");
  // 1 and 2 are taken, "a" is refused, 3 and 4 fill the field and 5 finds it full.
  EXPECT_EQ(f.edPassword->text(), "1234");
}

// With ZL_SCREENSHOT_DIR set, pictures of the dialogs are saved there.
TEST(Dialogs, Screenshots) {
  const QString shots = qEnvironmentVariable("ZL_SCREENSHOT_DIR");
  if (shots.isEmpty()) GTEST_SKIP();
  Tpassword_form p;
  p.edName->setText(QStringLiteral("Неавторизованный пользователь"));
  QTest::keyClicks(p.edPassword, "92");
  p.grab().save(shots + "/password.png");
  Tabout_form a;
  // ABOUT_TEXT parts its lines with '\r'. The label is filled here without RUNABOUTFORM, so they
  // are turned into '\n' by hand.
  a.lblAbout->setText(ABOUT_TEXT().replace('\r', '\n'));
  a.grab().save(shots + "/about.png");
  Toffline_dlg o;
  o.setWindowTitle("x");
  o.grab().save(shots + "/offline.png");
}

TEST(PasswordForm, RunAcceptedAndCancelled) {
  whenModal([](QWidget* w) {
    auto* f = qobject_cast<Tpassword_form*>(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->edName->text(), QStringLiteral("Петров"));
    f->edName->setText(QStringLiteral("Сидоров"));
    QTest::keyClicks(f->edPassword, "9273");
    f->Button1->click();
  });
  PasswordAnswer a;
  EXPECT_EQ(RUNPASSWORDFORM(QStringLiteral("Петров"), &a), "9273");
  EXPECT_TRUE(a.accepted);
  EXPECT_EQ(a.userName, QStringLiteral("Сидоров"));

  whenModal([](QWidget* w) {
    auto* f = qobject_cast<Tpassword_form*>(w);
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->edPassword, "9273");
    f->edName->setText(QStringLiteral("Другой"));
    f->close();  // window's close button
  });
  // Cancelled, the call returns the name it was given and not the typed password, so callers must
  // go by accepted and not by the text.
  EXPECT_EQ(RUNPASSWORDFORM(QStringLiteral("Петров"), &a), QStringLiteral("Петров"));
  EXPECT_FALSE(a.accepted);
  EXPECT_EQ(a.userName, QStringLiteral("Другой"));  // stored also when cancelled
}

TEST(OfflineDialog, StartsWithFirstVersionAndReturnsChoiceOrCaption) {
  Toffline_dlg d;
  EXPECT_EQ(d.size(), QSize(320, 174));
  EXPECT_EQ(d.Label1->text(), QStringLiteral("Выберите исполнение ZOD Зарник"));
  ASSERT_EQ(d.cbName->count(), STR_OFFLINE_COUNT);
  EXPECT_EQ(d.cbName->currentText(), QStringLiteral("ZOD Tx ВЧ"));
  EXPECT_EQ(d.cbName->itemText(7), QStringLiteral("ZOD Rx секция расширения"));
  EXPECT_EQ(mnemonic::plain(d.Button1->text()), QStringLiteral("Далее"));

  whenModal([](QWidget* w) {
    auto* dlg = qobject_cast<Toffline_dlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Автономный режим — Неавторизованный пользователь"));
    dlg->cbName->setCurrentIndex(3);
    dlg->Button1->click();
  });
  bool ok = false;
  EXPECT_EQ(RUNOFFLINEFORM(QStringLiteral("Неавторизованный пользователь"), &ok), QStringLiteral("ZOD Rx ВОЛС"));
  EXPECT_TRUE(ok);

  whenModal([](QWidget* w) {
    auto* dlg = qobject_cast<Toffline_dlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->cbName->currentIndex(), 0);  // always starts on the first entry
    dlg->cbName->setCurrentIndex(5);
    dlg->close();
  });
  // ok still holds true from the run before, so the false below shows that a cancelled run writes
  // it too.
  EXPECT_EQ(RUNOFFLINEFORM(QStringLiteral("Иванов"), &ok), QStringLiteral("Иванов"));
  EXPECT_FALSE(ok);

  // The keyboard alone: the list has the focus, Down picks the next entry,
  // Return presses "Далее".
  whenModal([](QWidget* w) {
    auto* dlg = qobject_cast<Toffline_dlg*>(w);
    ASSERT_NE(dlg, nullptr);
    // The keys below are sent straight to cbName, with or without the focus, so the focus needs a
    // check of its own.
    ASSERT_EQ(dlg->focusWidget(), dlg->cbName);
    QTest::keyClick(dlg->cbName, Qt::Key_Down);
    QTest::keyClick(dlg->cbName, Qt::Key_Down);
    QTest::keyClick(dlg->cbName, Qt::Key_Return);
  });
  // Two Downs from entry 0 give entry 2.
  EXPECT_EQ(RUNOFFLINEFORM(QStringLiteral("Иванов"), &ok), QStringLiteral("ZOD Tx ВОЛС"));
  EXPECT_TRUE(ok);
}

TEST(AboutBox, ShowsTheTextLines) {
  const QString text = ABOUT_TEXT();
  const QStringList lines = text.split('\r');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Программа для ZOD Зарник"));
  EXPECT_EQ(lines[1], QStringLiteral(" версия 1.31 от 21.01.2026"));
  whenModal([](QWidget* w) {
    auto* f = qobject_cast<Tabout_form*>(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(f->size(), QSize(380, 190));
    EXPECT_TRUE(f->lblAbout->text().startsWith(QStringLiteral("Программа для ZOD Зарник\n версия 1.31")));
    ASSERT_NE(f->Image1->pixmap().isNull(), true);
    EXPECT_EQ(mnemonic::plain(f->Button1->text()), QStringLiteral("Закрыть"));
    f->Button1->click();
  });
  // The text comes back as it was passed, with '\r', though the label shows '\n'.
  EXPECT_EQ(RUNABOUTFORM(text), text);
}

}  // namespace
