// The chat's time rows against the man's real message store and the woman's phone: the same messages get the same
// time rows whether the list loaded them at once, page by page, or as they were sent and received.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/chat/KRChatTextCell.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <QRegularExpression>

namespace {

using namespace chat_screen_test;

class KRChatTimeRowsTest : public ChatScreenFixture {
 protected:
  static qint64 nowMs() { return static_cast<qint64>(fnd::Clock::now() * 1000); }

  // The list as a person reads it: "T <time>" for a time row, "M <id>" for a message, the text of any other row.
  [[nodiscard]] QStringList shown() const {
    QStringList out;
    for (const auto& row : chat_->dataSource()) {
      if (const auto* s = std::get_if<QString>(&row)) {
        out << (s->startsWith(KRChatViewController::kTimePrefix) ? QStringLiteral("T ") + s->mid(6) : *s);
      } else {
        out << QStringLiteral("M ") + std::get<std::shared_ptr<MessageModel>>(row)->messageId();
      }
    }
    return out;
  }
  // From the first message on: what lies above it belongs to messages not loaded.
  static QStringList fromFirstMessage(const QStringList& rows) {
    const auto first = std::find_if(rows.begin(), rows.end(), [](const QString& r) { return r.startsWith("M "); });
    return QStringList(first, rows.end());
  }
  static QStringList tailFrom(const QStringList& rows, const QString& firstMessage) {
    const auto at = rows.indexOf(firstMessage);
    return at < 0 ? QStringList() : rows.mid(at);
  }
  // One row a line, so a difference reads as a list.
  static std::string lines(const QStringList& rows) { return rows.join(u'\n').toStdString(); }
  // Pulls at the top until the welcome line shows; the list after each page.
  std::vector<QStringList> pageToTheStart() {
    std::vector<QStringList> pages{shown()};
    for (int i = 0; i < 20 && pages.back().value(0) != KRChatViewController::kWelcome; ++i) {
      chat_->loadMoreMessages();
      settleList();
      pages.push_back(shown());
    }
    return pages;
  }
  void reopenChat() {
    home_->dismissViewControllerAnimated(false);
    chat_.reset();
    advance(0.5);
    ASSERT_NE(openChat(), nullptr);
  }
};

// Three lone messages, then a run two seconds apart that is longer than a page: its time rows (the one a minute
// after the run's start and the one after every twenty rows) fall where the whole run puts them, on every page,
// and the messages sent and received in the visit continue the run as a later load shows it.
TEST_F(KRChatTimeRowsTest, TheSameMessagesGetTheSameTimeRowsLoadedAtOncePagedOrLive) {
  const auto partner = partnerPhone();
  const qint64 end = nowMs() - 4'000;
  qint64 at = end - 2 * 95'000 - 33 * 2'000 - 95'000;
  for (int i = 0; i < 37; ++i) {
    stored(QStringLiteral("h%1").arg(i), at, i % 4 == 0);
    at += i < 3 ? 95'000 : 2'000;
  }
  ASSERT_NE(openChat(), nullptr);
  const auto pages = pageToTheStart();
  ASSERT_GE(pages.size(), 4u);
  const QStringList whole = pages.back();
  ASSERT_EQ(whole.front(), KRChatViewController::kWelcome);
  // The run's twentieth row is followed by a time row of its own.
  EXPECT_GE(whole.filter(QRegularExpression(QStringLiteral("^T "))).size(), 6);
  for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const QStringList page = fromFirstMessage(pages[i]);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(lines(page), lines(tailFrom(whole, page.front())));
  }

  // A second visit's first load agrees with the whole list as well.
  reopenChat();
  EXPECT_EQ(lines(fromFirstMessage(shown())), lines(tailFrom(whole, fromFirstMessage(shown()).front())));

  // Live: his texts and hers, one by one, continue the run.
  for (int i = 0; i < 14; ++i) {
    if (i % 3 == 2) {
      partnerSendsText(QStringLiteral("她%1").arg(i));
    } else {
      chat_->didSendText(QStringLiteral("他%1").arg(i));
    }
  }
  ASSERT_TRUE(waitForRows([&] { return models().size() >= 24u; }, 15));
  const QStringList live = fromFirstMessage(shown());
  reopenChat();
  const QStringList reloaded = pageToTheStart().back();
  EXPECT_EQ(lines(live), lines(tailFrom(reloaded, live.front())));
  (void)partner;
}

// The welcome line is wrapped at one width whether its cell is new or reused.
TEST_F(KRChatTimeRowsTest, TheWelcomeLineKeepsItsWidthEveryTimeItShows) {
  ASSERT_NE(openChat(), nullptr);
  ASSERT_EQ(shown(), QStringList{KRChatViewController::kWelcome});
  const auto width = [&] {
    window()->layoutIfNeeded();
    const auto cell = std::dynamic_pointer_cast<KRChatTextCell>(chat_->tableView()->cellForRowAtIndexPath({0, 0}));
    return cell ? cell->labelBGView()->frame().width() : 0.0;
  };
  const double first = width();
  EXPECT_GT(first, 0);
  EXPECT_LE(first, KRChatTextCell::textWidth() + 14);
  for (int i = 0; i < 2; ++i) {
    chat_->loadMoreMessages();
    settleList();
    EXPECT_DOUBLE_EQ(width(), first);
  }
  reopenChat();
  EXPECT_DOUBLE_EQ(width(), first);
}

}  // namespace
