#include "app/access.h"

#include <gtest/gtest.h>

using namespace accessctl;

namespace {
constexpr uint16_t kCode = 9273;
PasswordAnswer ok(const QString& t) { return {true, t, QStringLiteral("Иванов")}; }
PasswordAnswer cancelled(const QString& name) { return {false, name, name}; }
const QString kWrong = QStringLiteral("Введён неправильный пароль\r");
}  // namespace

TEST(Access, PasswordValue) {
  struct Case { const char* text; uint16_t value; };
  const Case cases[] = {
      {"9273", 9273}, {"0000", 0}, {"0042", 42}, {" 9273 ", 9273}, {"92a3", 0}, {"", 0},
      {"****", 0},    {"65536", 0}, {"74809", 9273}, {"-1", 0xFFFF}, {"Неавторизованный пользователь", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(passwordValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Access, PasswordAccepted) {
  EXPECT_TRUE(passwordAccepted(ok("9273"), kCode));
  EXPECT_FALSE(passwordAccepted(ok("9274"), kCode));
  EXPECT_FALSE(passwordAccepted(ok(""), kCode));
  // A cancelled dialog returns the user name: never a password, even a numeric one.
  EXPECT_FALSE(passwordAccepted(cancelled("9273"), kCode));
  EXPECT_FALSE(passwordAccepted(cancelled(""), 0)) << "empty name reads as 0";
}

TEST(Access, DialogName) {
  EXPECT_EQ(passwordDialogName(QString()), QStringLiteral("Неавторизованный пользователь"));
  EXPECT_EQ(passwordDialogName(QStringLiteral("Петров")), QStringLiteral("Петров"));
}

TEST(Access, ExtendDecisions) {
  struct Case { const char* what; bool devOn; PasswordAnswer a; bool asks, sw, devAfter; bool msg; };
  const Case cases[] = {
      {"back to user view", true, cancelled("x"), false, true, false, false},
      {"back to user view, answer ignored", true, ok("0000"), false, true, false, false},
      {"forward with the code", false, ok("9273"), true, true, true, false},
      {"forward, wrong code", false, ok("1111"), true, false, false, true},
      {"forward, cancelled: told as a wrong password", false, cancelled("9273"), true, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extendNeedsPassword(c.devOn), c.asks) << c.what;
    const ExtendDecision d = decideExtend(c.devOn, c.a, kCode);
    EXPECT_EQ(d.switchView, c.sw) << c.what;
    EXPECT_EQ(d.developerView, c.devAfter) << c.what;
    EXPECT_EQ(d.message, c.msg ? kWrong : QString()) << c.what;
  }
}

TEST(Access, StartViewDecisions) {
  EXPECT_TRUE(decideStartView(true, ok("9273"), kCode).developerView);
  EXPECT_TRUE(decideStartView(true, ok("9273"), kCode).message.isEmpty());
  const ExtendDecision wrong = decideStartView(true, ok("1234"), kCode);
  EXPECT_FALSE(wrong.developerView);
  EXPECT_EQ(wrong.message, kWrong);
  const ExtendDecision cancel = decideStartView(true, cancelled("Петров"), kCode);
  EXPECT_FALSE(cancel.developerView);
  EXPECT_EQ(cancel.message, kWrong) << "a cancelled dialog gave no right password";
  const ExtendDecision off = decideStartView(false, ok("9273"), kCode);
  EXPECT_FALSE(off.developerView);
  EXPECT_TRUE(off.message.isEmpty());
}

TEST(Access, VivodDecisions) {
  struct Case { PasswordAnswer a; uint16_t code; bool send; bool msg; };
  const Case cases[] = {
      {ok("9273"), kCode, true, false},
      {ok("1234"), 1234, true, false},  // the code is a setting
      {ok("9273"), 1234, false, true},
      {ok("abcd"), kCode, false, true},
      {cancelled("9273"), kCode, false, true},  // cancelled: nothing sent, told as a wrong password
  };
  for (const Case& c : cases) {
    const VivodDecision d = decideVivod(c.a, c.code);
    EXPECT_EQ(d.send, c.send) << c.a.text.toStdString();
    EXPECT_EQ(d.message, c.msg ? kWrong : QString()) << c.a.text.toStdString();
  }
}
