// The queue every controller tells through: nothing is shown inside the
// caller, boxes come one at a time in the order raised, a box raised while
// another is open waits for it, and what waits at the end is shown by flush.
#include <gtest/gtest.h>

#include "app/read_all.h"
#include "core/queued_prompt.h"
#include "scripted_prompt.h"
#include "support/test_support.h"

namespace {

// Records the boxes and how many were open at once.
class NestingPrompt : public ScriptedPrompt {
 public:
  std::function<void(const QString&)> whileOpen;
  int open = 0, mostOpen = 0;
  void message(const QString& text, const QString& caption = QString()) override {
    ScriptedPrompt::message(text, caption);
    show(text);
  }
  void errorMessage(const QString& text, const QString& caption = QString()) override {
    ScriptedPrompt::errorMessage(text, caption);
    messages << QStringLiteral("!") + text;
    show(text);
  }

 private:
  void show(const QString& text) {
    mostOpen = std::max(mostOpen, ++open);
    if (whileOpen) whileOpen(text);
    zltest::settle(5);  // a box runs its own event loop
    --open;
  }
};

}  // namespace

TEST(QueuedPrompt, BoxesComeAfterTheCallerOneAtATimeInOrder) {
  NestingPrompt shown;
  QueuedPrompt q(shown);
  // A reply handler raises two boxes; the second box raises a third.
  shown.whileOpen = [&](const QString& t) {
    if (t == QStringLiteral("два")) q.message(QStringLiteral("три"));
  };
  q.message(QStringLiteral("один"));
  q.errorMessage(QStringLiteral("два"));
  EXPECT_TRUE(shown.messages.isEmpty()) << "nothing is shown inside the caller";
  EXPECT_EQ(q.pending(), 2);
  ASSERT_TRUE(zltest::waitFor([&] { return q.pending() == 0; }));
  EXPECT_EQ(shown.messages, (QStringList{QStringLiteral("один"), QStringLiteral("!два"), QStringLiteral("три")}));
  EXPECT_EQ(shown.mostOpen, 1);
}

TEST(QueuedPrompt, QuestionsGoStraightThroughAndFlushShowsWhatWaits) {
  ScriptedPrompt shown;
  shown.questions.push_back(true);
  QueuedPrompt q(shown);
  q.message(QStringLiteral("сохранено"));
  EXPECT_TRUE(q.question(QStringLiteral("Продолжить?")));
  EXPECT_EQ(shown.asked, QStringList{QStringLiteral("Продолжить?")});
  EXPECT_TRUE(shown.messages.isEmpty());
  q.flush();
  EXPECT_EQ(shown.messages, QStringList{QStringLiteral("сохранено")});
  EXPECT_EQ(q.pending(), 0);
  zltest::settle(20);  // the scheduled turn finds nothing left
  EXPECT_EQ(shown.messages.size(), 1);
}

TEST(QueuedPrompt, TheReadAllOfferAndBoxesWaitInTheProgramsOneQueue) {
  ScriptedPrompt shown;
  shown.questions.push_back(true);
  QueuedPrompt q(shown);
  TStore store;
  store.LINKED = true;
  ReadAllController ra(store, q);
  q.message(QStringLiteral("раньше"));
  // The offer's timer fires: the question waits behind the box raised before
  // it, in the same queue, and is asked after the slot has returned.
  ra.Timer2Timer();
  EXPECT_EQ(q.pending(), 2);
  EXPECT_EQ(ra.messagesPending(), 2);
  EXPECT_TRUE(shown.asked.isEmpty());
  EXPECT_TRUE(shown.messages.isEmpty());
  ASSERT_TRUE(zltest::waitFor([&] { return q.pending() == 0; }));
  EXPECT_EQ(shown.messages, QStringList{QStringLiteral("раньше")});
  EXPECT_EQ(shown.asked, QStringList{readall::kOfferText});
  EXPECT_TRUE(store.FLAG_NEED_SAVE_ALL);
}

TEST(QueuedPrompt, AStepPostedByAGoneControllerIsSkipped) {
  ScriptedPrompt shown;
  shown.questions.push_back(true);
  QueuedPrompt q(shown);
  TStore store;
  store.LINKED = true;
  {
    ReadAllController ra(store, q);
    ra.Timer2Timer();
  }
  ASSERT_TRUE(zltest::waitFor([&] { return q.pending() == 0; }));
  EXPECT_TRUE(shown.asked.isEmpty());
  EXPECT_FALSE(store.FLAG_NEED_SAVE_ALL);
}
