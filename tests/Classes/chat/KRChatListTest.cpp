// The chat screen's list against the man's real message store: time rows, loading and paging, offline merges,
// the long-press menu, and edit mode turning ticked messages into a chat-record note on the couple service.

#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatTextCell.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Widgets/ProgressStrip.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <httplib.h>

namespace {

using namespace chat_screen_test;

class KRChatListTest : public ChatScreenFixture {
 protected:
  static void SetUpTestSuite() {
    (void)media_test::cloudStore();
    ChatScreenFixture::SetUpTestSuite();
  }

  static qint64 nowMs() { return static_cast<qint64>(fnd::Clock::now() * 1000); }
  static QString timeRow(qint64 ms) {
    return KRChatViewController::kTimePrefix +
           NSDate_Extension::formattedTime(NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(ms)));
  }
  // `count` partner messages "m0".."m<count-1>", 10 s apart, the newest a minute ago.
  std::vector<MessagePtr> history(int count) {
    std::vector<MessagePtr> out;
    const qint64 start = nowMs() - 60'000 - qint64(count) * 10'000;
    for (int i = 0; i < count; ++i) out.push_back(stored(QStringLiteral("m%1").arg(i), start + qint64(i) * 10'000));
    return out;
  }
  std::shared_ptr<KRInfiniteScrollingView> topView() const {
    return UIScrollView_KRInfiniteScrolling::topInfiniteScrollingView(*chat_->tableView());
  }
  void pull() {
    chat_->loadMoreMessages();
    settleList();
  }
  // The screen as a person holds a finger on a row's bubble.
  void longPressRow(const QString& messageId) {
    const auto bubble = bubbleOfRow(messageId);
    ASSERT_NE(bubble, nullptr) << "no row " << messageId.toStdString();
    driver().longPressAt(bubble->convertPointToView(bubble->bounds().center(), nullptr), 0.8);
  }
  QString idOf(const QString& text) const {
    for (const auto& m : models()) {
      if (m->content() == text) return m->messageId();
    }
    return {};
  }
  void tapBarButton(bool right) {
    const auto bar = chat_->navigationController()->navigationBar();
    const auto& views = right ? bar->rightViews() : bar->leftViews();
    ASSERT_FALSE(views.empty());
    driver().tap(views.front());
    advance(0.5);
  }
  void checkPaging(int count, const std::vector<int>& shownAfterEachPull) {
    history(count);
    ASSERT_NE(openChat(), nullptr);
    for (std::size_t step = 0; step < shownAfterEachPull.size(); ++step) {
      if (step > 0) pull();
      SCOPED_TRACE(step);
      EXPECT_EQ(static_cast<int>(models().size()), shownAfterEachPull[step]);
      const bool last = step + 1 == shownAfterEachPull.size();
      const auto* first = std::get_if<QString>(&chat_->dataSource().front());
      EXPECT_EQ(first && *first == KRChatViewController::kWelcome, last);
      ASSERT_NE(topView(), nullptr);
      EXPECT_EQ(topView()->enabled(), !last);
      // The newest message stays last; nothing is shown twice.
      EXPECT_EQ(models().back()->content(), QStringLiteral("m%1").arg(count - 1));
      QSet<QString> ids;
      for (const auto& m : models()) ids.insert(m->messageId());
      EXPECT_EQ(ids.size(), static_cast<qsizetype>(models().size()));
    }
  }
  // A finger on the menu's command, as a person taps it.
  void menuAction(const QString& title) {
    auto& menu = ui::EditMenu::sharedMenuController();
    ASSERT_TRUE(menu.isMenuVisible());
    const auto titles = menu.visibleTitles();
    const auto at = titles.indexOf(title);
    ASSERT_GE(at, 0) << titles.join(",").toStdString();
    driver().tapAt(menu.itemFrame(static_cast<std::size_t>(at)).center());
    EXPECT_FALSE(menu.isMenuVisible());
    settleList();
  }
  // What a person sees of the menu: shown, and something of it in the window.
  static bool menuOnScreen(const std::shared_ptr<ui::Window>& window) {
    const auto& menu = ui::EditMenu::sharedMenuController();
    const auto frame = menu.menuFrame();
    const auto hit = menu.isMenuVisible() ? window->hitTest(frame.center(), nullptr) : nullptr;
    return menu.isMenuVisible() && hit && hit->window() == window;
  }
};

TEST_F(KRChatListTest, TimeRowsComeAfterAMinuteAndAfterEveryTwentyRowsWithTheMessagesOwnTime) {
  ASSERT_NE(openChat(), nullptr);
  const qint64 t0 = nowMs() - 3'600'000;
  std::vector<MessagePtr> burst;
  for (int i = 0; i < 25; ++i) burst.push_back(stored(QStringLiteral("b%1").arg(i), t0 + i * 2'000));
  const auto rows = chat_->formatMessages(burst);
  ASSERT_EQ(rows.size(), 27u);
  EXPECT_EQ(std::get<QString>(rows[0]), timeRow(t0));
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(std::holds_alternative<std::shared_ptr<MessageModel>>(rows[i])) << i;
  // Not "now": the time of the twentieth message it follows.
  EXPECT_EQ(std::get<QString>(rows[21]), timeRow(t0 + 19 * 2'000));
  EXPECT_EQ(std::get<std::shared_ptr<MessageModel>>(rows[22])->content(), QStringLiteral("b20"));

  struct Gap {
    qint64 seconds;
    bool timeRow;
  };
  for (const Gap gap : {Gap{60, false}, Gap{61, true}, Gap{-61, true}}) {
    SCOPED_TRACE(gap.seconds);
    const qint64 base = t0 + 7'200'000 + gap.seconds * 10'000;
    auto a = chat_->formatMessages({stored(QStringLiteral("x"), base)});
    auto b = chat_->formatMessages({stored(QStringLiteral("y"), base + gap.seconds * 1000)});
    EXPECT_EQ(b.size(), gap.timeRow ? 2u : 1u);
  }
}

// Three messages: the welcome row, a time row and the three, paging off at once; fourteen: ten, then all with
// the welcome row; thirty: a pull asks for twenty, then thirty, and the next finds no more.
TEST_F(KRChatListTest, LoadsTheNewestTenAndPagesBackThree) { checkPaging(3, {3}); }
TEST_F(KRChatListTest, LoadsTheNewestTenAndPagesBackFourteen) { checkPaging(14, {10, 14}); }
TEST_F(KRChatListTest, LoadsTheNewestTenAndPagesBackThirty) { checkPaging(30, {10, 20, 30, 30}); }

// Paging back with a finger, as a person reads up the history: each page puts earlier messages above, and the
// message read first stays where it stood on the screen. Some messages lie more than a minute apart, so the time
// rows of each formatting differ from the last one's.
TEST_F(KRChatListTest, PagingBackByDragsKeepsTheMessageReadWhereItStood) {
  qint64 at = nowMs() - 7'200'000;
  for (int i = 0; i < 64; ++i) {
    stored(QStringLiteral("m%1").arg(i), at);
    at += i % 3 == 0 ? 95'000 : 8'000;
  }
  ASSERT_NE(openChat(), nullptr);
  const auto& table = chat_->tableView();
  // The first message row on the screen and its top in the window, as the list stands.
  const auto firstShown = [&]() -> std::pair<QString, double> {
    const auto& rows = chat_->dataSource();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const auto* m = std::get_if<std::shared_ptr<MessageModel>>(&rows[i]);
      const ui::Rect r = table->rectForRowAtIndexPath({i, 0});
      if (m && r.maxY() > table->contentOffset().y) return {(*m)->messageId(), table->convertPointToView(r.origin, nullptr).y};
    }
    return {};
  };
  const auto topOf = [&](const QString& id) {
    const auto& rows = chat_->dataSource();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const auto* m = std::get_if<std::shared_ptr<MessageModel>>(&rows[i]);
      if (m && (*m)->messageId() == id) return table->convertPointToView(table->rectForRowAtIndexPath({i, 0}).origin, nullptr).y;
    }
    return -1e9;
  };
  // What the reader saw just before each page replaced the rows.
  std::pair<QString, double> seen;
  std::vector<std::pair<QString, double>> beforePages;
  const auto offsetWatch = table->addObserver(QStringLiteral("contentOffset"), [&](ui::ScrollView&) { seen = firstShown(); });
  const auto sizeWatch = table->addObserver(QStringLiteral("contentSize"), [&](ui::ScrollView&) { beforePages.push_back(seen); });
  seen = firstShown();
  for (int drag = 0; drag < 60 && models().size() < 64; ++drag) {
    const std::size_t before = beforePages.size();
    driver().pan({187, 200}, {187, 480}, 0.4, 14);
    advance(0.1);
    settleList();
    if (beforePages.size() == before) continue;
    SCOPED_TRACE(models().size());
    ASSERT_FALSE(beforePages.back().first.isEmpty());
    EXPECT_NEAR(topOf(beforePages.back().first), beforePages.back().second, 0.5);
    advance(1.0);
  }
  table->removeObserver(offsetWatch);
  table->removeObserver(sizeWatch);
  EXPECT_EQ(models().size(), 64u);
  EXPECT_GE(beforePages.size(), 6u);
}

TEST_F(KRChatListTest, APageAfterMessagesLeftTheStoreScrollsToTheFirstRowNotAboveIt) {
  const auto all = history(30);
  ASSERT_NE(openChat(), nullptr);
  pull();
  pull();
  ASSERT_EQ(models().size(), 30u);
  ASSERT_GT(chat_->tableView()->contentOffset().y, 100);
  for (int i = 0; i < 15; ++i) IMClient::sharedClient()->messageStore()->remove(all[29 - i]->messageId());
  pull();
  EXPECT_EQ(models().size(), 15u);
  window()->layoutIfNeeded();
  const auto visible = chat_->tableView()->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  EXPECT_EQ(visible.front().row, 0);
}

TEST_F(KRChatListTest, MergesLoseNoSentMessageShowNothingTwiceAndBringNoDeletedOneBack) {
  const auto old = history(4);
  ASSERT_NE(openChat(), nullptr);
  chat_->didSendText(QStringLiteral("我发的"));
  settleList();
  ASSERT_TRUE(texts().contains(QStringLiteral("我发的")));

  // A batch that only repeats what is loaded changes nothing, yet the title comes back.
  chat_->willReceiveOfflineMessages();
  EXPECT_EQ(chat_->titleView()->title(), KRChatViewController::kReceivingTitle);
  const auto before = texts();
  chat_->didFinishedReceiveOfflineMessages({old[1], old[3]});
  settleList();
  EXPECT_EQ(texts(), before);
  EXPECT_EQ(chat_->titleView()->title(), KRChatViewController::kTitle);
  EXPECT_FALSE(chat_->isBusying());

  const auto late = stored(QStringLiteral("离线来的"), nowMs() - 1000);
  chat_->didFinishedReceiveOfflineMessages({old[2], late});
  settleList();
  EXPECT_EQ(texts().count(QStringLiteral("离线来的")), 1);
  EXPECT_EQ(texts().count(QStringLiteral("m2")), 1);
  EXPECT_TRUE(texts().contains(QStringLiteral("我发的")));

  // Deleted through the menu: gone from the store and from every later rebuild.
  longPressRow(old[1]->messageId());
  ASSERT_NO_FATAL_FAILURE(menuAction(QStringLiteral("删除")));
  EXPECT_FALSE(texts().contains(QStringLiteral("m1")));
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(old[1]->messageId()), nullptr);
  chat_->didFinishedReceiveOfflineMessages({stored(QStringLiteral("又一条"), nowMs() - 500)});
  settleList();
  EXPECT_FALSE(texts().contains(QStringLiteral("m1")));
  EXPECT_TRUE(texts().contains(QStringLiteral("又一条")));
  EXPECT_TRUE(texts().contains(QStringLiteral("我发的")));
  pull();
  EXPECT_FALSE(texts().contains(QStringLiteral("m1")));
  EXPECT_EQ(texts().count(QStringLiteral("我发的")), 1);
}

TEST_F(KRChatListTest, TheMenuCopiesOnlyTextsAndDeletingTheLastUnderATimeRowTakesThatRowToo) {
  const qint64 t = nowMs() - 3'600'000;
  stored(QStringLiteral("first"), t);
  stored(QStringLiteral("alone"), t + 600'000);
  stored(QStringLiteral("after"), t + 1'200'000);
  stored(QStringLiteral("last"), t + 1'201'000);
  const auto sticker = stored(QString(), t + 1'202'000, false,
         QJsonObject{{"type", 1}, {"content", QJsonObject{{"package", "p"}, {"name", "n"}}}});
  ASSERT_NE(openChat(), nullptr);

  longPressRow(idOf(QStringLiteral("after")));
  EXPECT_EQ(ui::EditMenu::sharedMenuController().visibleTitles(), (QStringList{QStringLiteral("复制"), QStringLiteral("删除")}));
  ASSERT_NO_FATAL_FAILURE(menuAction(QStringLiteral("复制")));
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("after"));
  longPressRow(sticker->messageId());
  EXPECT_EQ(ui::EditMenu::sharedMenuController().visibleTitles(), QStringList{QStringLiteral("删除")});
  ui::EditMenu::sharedMenuController().setMenuVisible(false);

  const int timesBefore = timeRows();
  longPressRow(idOf(QStringLiteral("alone")));
  ASSERT_NO_FATAL_FAILURE(menuAction(QStringLiteral("删除")));
  EXPECT_EQ(timeRows(), timesBefore - 1);
  // The last message of the list keeps its time row.
  longPressRow(sticker->messageId());
  ASSERT_NO_FATAL_FAILURE(menuAction(QStringLiteral("删除")));
  EXPECT_EQ(timeRows(), timesBefore - 1);
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("first"), QStringLiteral("after"), QStringLiteral("last")}));
  EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(sticker->messageId()), nullptr);
}

TEST_F(KRChatListTest, TheMenuLeavesAtATouchElsewhereAScrollOrAnotherScreenAndTheTouchGoesOn) {
  const qint64 t = nowMs() - 3'600'000;
  for (int i = 0; i < 30; ++i) stored(QStringLiteral("r%1").arg(i), t + i * 1000, i % 2 == 0);
  ASSERT_NE(openChat(), nullptr);
  auto& menu = ui::EditMenu::sharedMenuController();
  const auto shown = [&] {
    longPressRow(idOf(QStringLiteral("r28")));
    return menuOnScreen(window());
  };
  const auto gone = [&] { return runUntil([&] { return !menu.isMenuVisible(); }, 5) && menu.menuFrame().isEmpty(); };

  // A tap on the writing bar closes the menu and still starts writing.
  ASSERT_TRUE(shown());
  const auto& text = chat_->inputToolbar()->textView();
  driver().tap(text);
  EXPECT_TRUE(gone());
  EXPECT_TRUE(text->isFirstResponder());
  chat_->inputToolbar()->resignFirstResponder();
  advance(0.5);

  // A drag scrolls the list and closes the menu.
  ASSERT_TRUE(shown());
  const auto& table = chat_->tableView();
  const double before = table->contentOffset().y;
  const ui::Point middle = table->convertPointToView(table->bounds().center(), nullptr);
  driver().pan(middle, {middle.x, middle.y + 200}, 0.3);
  advance(1);
  EXPECT_TRUE(gone());
  EXPECT_NE(table->contentOffset().y, before);
  // The drag may have asked for earlier messages: they land before the next hold, so its row stays under it.
  settleList();

  // A new hold moves it; its commands still act.
  ASSERT_TRUE(shown());
  ASSERT_TRUE(shown());
  ASSERT_NO_FATAL_FAILURE(menuAction(QStringLiteral("删除")));
  EXPECT_FALSE(texts().contains(QStringLiteral("r28")));

  // Leaving the chat takes it away; nothing of it stays over the next screen.
  longPressRow(idOf(QStringLiteral("r27")));
  ASSERT_TRUE(menuOnScreen(window()));
  KRChatManager::shareInstance()->dismissChatVC();
  advance(1);
  EXPECT_TRUE(gone());
  EXPECT_FALSE(menuOnScreen(window()));
}

// A message arriving scrolls the list under an open menu: the menu keeps to its bubble as the list moves, and
// still acts on its message; a bubble scrolled out of sight takes its menu with it.
TEST_F(KRChatListTest, TheMenuKeepsToItsBubbleWhenTheListMovesUnderIt) {
  const qint64 t = nowMs() - 3'600'000;
  for (int i = 0; i < 30; ++i) stored(QStringLiteral("r%1").arg(i), t + i * 1000, i % 2 == 0);
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  // The whole history first: no page lands while the menu shows.
  for (int i = 0; i < 3; ++i) pull();
  ASSERT_EQ(models().size(), 30u);
  auto& menu = ui::EditMenu::sharedMenuController();
  const QString held = idOf(QStringLiteral("r27"));
  const auto bubble = bubbleOfRow(held);
  ASSERT_NE(bubble, nullptr);
  longPressRow(held);
  ASSERT_TRUE(menuOnScreen(window()));
  const auto onScreen = [](const ui::View::Ptr& v) { return v->convertRectToView(v->bounds(), nullptr); };
  // Where the menu stands from its bubble: its middle over the bubble's, its foot a little above the bubble.
  const auto offset = [&] {
    const ui::Rect b = onScreen(bubble);
    const ui::Rect m = menu.menuFrame();
    return ui::Point{m.midX() - b.midX(), m.maxY() - b.minY()};
  };
  (void)driver().screenshot();
  const ui::Rect before = onScreen(bubble);
  const ui::Point standing = offset();

  partnerSendsText(QStringLiteral("新消息"));
  ASSERT_TRUE(
      waitForRows([&] { return !models().empty() && models().back()->content() == QStringLiteral("新消息"); }, 10));
  advance(1);
  (void)driver().screenshot();
  ASSERT_LT(onScreen(bubble).minY(), before.minY() - 20) << "the list did not move";
  ASSERT_TRUE(menuOnScreen(window()));
  EXPECT_NEAR(offset().x, standing.x, 0.5);
  EXPECT_NEAR(offset().y, standing.y, 0.5);
  ASSERT_NO_FATAL_FAILURE(menuAction(QStringLiteral("复制")));
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("r27"));

  // Scrolled away without a touch: the menu goes once the bubble no longer shows.
  longPressRow(held);
  ASSERT_TRUE(menuOnScreen(window()));
  chat_->tableView()->setContentOffset({0, 0});
  (void)driver().screenshot();
  EXPECT_TRUE(runUntil([&] { return !menu.isMenuVisible(); }, 5));
  EXPECT_TRUE(menu.menuFrame().isEmpty());
}

// Earlier messages paged in under an open menu shift every row: its commands still act on the held message.
TEST_F(KRChatListTest, TheMenuActsOnItsMessageAfterEarlierMessagesArePagedIn) {
  const qint64 t = nowMs() - 3'600'000;
  for (int i = 0; i < 30; ++i) stored(QStringLiteral("r%1").arg(i), t + i * 1000, i % 2 == 0);
  ASSERT_NE(openChat(), nullptr);
  ASSERT_LT(models().size(), 30u) << "the whole history came at once: nothing left to page in";
  for (const auto& [command, held] : {std::pair{QStringLiteral("复制"), QStringLiteral("r28")},
                                      std::pair{QStringLiteral("删除"), QStringLiteral("r29")}}) {
    longPressRow(idOf(held));
    ASSERT_TRUE(menuOnScreen(window()));
    const auto before = models().size();
    pull();
    ASSERT_GT(models().size(), before) << "no earlier page came";
    fnd::Pasteboard::generalPasteboard()->setString(QString());
    ASSERT_NO_FATAL_FAILURE(menuAction(command));
    if (command == QStringLiteral("复制")) {
      EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), held);
    } else {
      EXPECT_FALSE(texts().contains(held));
      EXPECT_EQ(texts().size(), models().size());
      EXPECT_TRUE(texts().contains(QStringLiteral("r28")));
    }
  }
}

TEST_F(KRChatListTest, EditModeTicksUpToFiftyMessagesAndPostsThemAsAChatRecordNote) {
  for (int i = 0; i < 52; ++i) stored(QStringLiteral("t%1").arg(i), nowMs() - 200'000 + i * 1000, i % 2 == 0);
  auto place = std::make_shared<clients::IMLocationMessageBody>();
  place->setAddress(QStringLiteral("湖滨路"));
  auto where = std::make_shared<IMMessage>(me_, IMMessage::Bodies{place});
  where->setMessageId(QStringLiteral("9_place"));
  where->setFrom(partnerId_);
  where->setConversationChatter(partnerId_);
  where->setTimestamp(nowMs() - 100);
  ASSERT_TRUE(IMClient::sharedClient()->messageStore()->insert(*where));
  ASSERT_NE(openChat(), nullptr);
  for (int i = 0; i < 5; ++i) pull();
  ASSERT_EQ(models().size(), 53u);

  std::vector<fnd::Notification> feed;
  fnd::NotificationCenter::defaultCenter().addObserver(kKRRefreshFeedNotification,
                                                       [&](const fnd::Notification& n) { feed.push_back(n); });
  // "生成点滴" on the bar.
  ASSERT_NO_FATAL_FAILURE(tapBarButton(true));
  ASSERT_TRUE(chat_->tableView()->isEditing());
  EXPECT_FALSE(chat_->inputToolbarShouldBeginEditing(*chat_->inputToolbar()));

  // A location cannot be ticked; fifty texts can, the fifty-first not until one is unticked.
  const auto all = models();
  const auto tick = [&](const std::shared_ptr<MessageModel>& m) {
    const auto& rows = chat_->dataSource();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const auto* r = std::get_if<std::shared_ptr<MessageModel>>(&rows[i]);
      if (r && *r == m) chat_->switchCellCheckedAtIndexPath(ui::IndexPath(i, 0));
    }
  };
  tick(all.back());
  EXPECT_FALSE(all.back()->isSelected());
  for (int i = 0; i < 49; ++i) tick(all[i]);
  // The fiftieth by a finger on its bubble, as the router hands bubble taps on in edit mode.
  const auto& table = chat_->tableView();
  int row50 = -1;
  for (int i = 0; i < static_cast<int>(chat_->dataSource().size()); ++i) {
    const auto* r = std::get_if<std::shared_ptr<MessageModel>>(&chat_->dataSource()[i]);
    if (r && *r == all[49]) row50 = i;
  }
  ASSERT_GE(row50, 0);
  table->scrollToRowAtIndexPath({row50, 0}, ui::TableViewScrollPosition::Middle, false);
  window()->layoutIfNeeded();
  const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(table->cellForRowAtIndexPath({row50, 0}));
  ASSERT_NE(cell, nullptr);
  driver().tap(cell->bubbleView());
  advance(0.3);
  EXPECT_TRUE(all[49]->isSelected());
  EXPECT_EQ(chat_->recordingCount(), 50);
  KRToast::clearHistory();
  tick(all[50]);
  EXPECT_FALSE(all[50]->isSelected());
  ASSERT_FALSE(KRToast::history().isEmpty());
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("最多选择50条记录哦"));
  tick(all[0]);
  tick(all[50]);
  EXPECT_TRUE(all[50]->isSelected());
  EXPECT_FALSE(all[0]->isSelected());
  // Ticks survive a page.
  pull();
  for (const auto& m : models()) {
    if (m->messageId() == all[50]->messageId()) EXPECT_TRUE(m->isSelected());
  }

  // "确定": texts only, so nothing goes to the cloud store; the note goes up and the chat closes.
  ASSERT_NO_FATAL_FAILURE(tapBarButton(true));
  ASSERT_TRUE(runUntil([&] { return !feed.empty(); }, 10));
  advance(1.0);
  const auto note = feed.front();
  EXPECT_EQ(NSNotification_KRNotification::operation(note), 6);
  EXPECT_EQ(NSNotification_KRNotification::type(note), 1);
  EXPECT_TRUE(media_test::cloudStore().uploadService().calls().empty());
  const auto posted = standin_->service().calls();
  const auto it = std::find_if(posted.begin(), posted.end(), [](const auto& c) {
    return c.method == QStringLiteral("POST") && c.path.endsWith(QStringLiteral("/note/"));
  });
  ASSERT_NE(it, posted.end());
  EXPECT_EQ(KRAppDelegate::topVC(), home_);
  chat_.reset();
}

// Texts, emoticons and a sticker ticked by finger become one note whose records both feeds read back: the
// poster's from the service's answer, the partner's from the couple's activities.
TEST_F(KRChatListTest, ARecordNoteOfTextsEmoticonsAndAStickerReachesBothFeedsWithEveryRecord) {
  const QStringList words{QStringLiteral("今晚见"), QStringLiteral("[/微笑]"), QStringLiteral("好呀[/亲亲]一起")};
  QStringList ids;
  for (int i = 0; i < words.size(); ++i) {
    ids << stored(words[i], nowMs() - 60'000 + i * 1000, i % 2 == 0)->messageId();
  }
  ids << stored(QStringLiteral("[sticker]"), nowMs() - 50'000, false,
                QJsonObject{{"type", 1}, {"content", QJsonObject{{"package", "bunny"}, {"name", "bunny_01.png"}}}})
             ->messageId();
  ASSERT_NE(openChat(), nullptr);
  std::vector<fnd::Notification> feed;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshFeedNotification, [&](const fnd::Notification& n) { feed.push_back(n); });
  ASSERT_NO_FATAL_FAILURE(tapBarButton(true));
  for (const auto& id : ids) {
    const auto bubble = bubbleOfRow(id);
    ASSERT_NE(bubble, nullptr);
    driver().tap(bubble);
    advance(0.3);
  }
  ASSERT_EQ(chat_->recordingCount(), 4);
  ASSERT_NO_FATAL_FAILURE(tapBarButton(true));
  ASSERT_TRUE(runUntil([&] { return !feed.empty(); }, 10));
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);

  const auto check = [&](const QJsonValue& served, const char* whose) {
    SCOPED_TRACE(whose);
    const KRRestNote note(served);
    EXPECT_EQ(fnd::integerValueOf(note.resource_type()), 6);
    ASSERT_EQ(note.resource().size(), 4u);
    for (int i = 0; i < words.size(); ++i) {
      const auto record = std::dynamic_pointer_cast<KRRestChatMessage>(note.resource()[std::size_t(i)]);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->msgid().toString(), ids[i]);
      EXPECT_EQ(record->body()->msg().toString(), words[i]);
    }
    const auto sticker = std::dynamic_pointer_cast<KRRestChatMessage>(note.resource().back());
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->body()->ex_name().toString(), QStringLiteral("bunny_01.png"));
  };
  const QJsonValue answered =
      QJsonValue::fromVariant(feed.front().userInfo().value(QStringLiteral("data")));
  check(answered, "the poster's feed");

  httplib::Client service("127.0.0.1", standin_->service().port());
  const auto partnerToken = standin_->issueTokens(couple_.femaleId);
  const auto reply = service.Get(QStringLiteral("/api/v3/lover/%1/activity/?udid=partner&access_token=%2")
                                     .arg(couple_.loversId)
                                     .arg(partnerToken.accessToken)
                                     .toStdString());
  ASSERT_TRUE(reply);
  const QJsonArray activities = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body))
                                    .object()
                                    .value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("activities"))
                                    .toArray();
  ASSERT_FALSE(activities.isEmpty()) << reply->status << " " << reply->body;
  check(activities.first().toObject().value(QStringLiteral("content")), "the partner's feed");
  chat_.reset();
}

TEST_F(KRChatListTest, AFailedUploadKeepsEditModeAndTheNextTryDoesNotSendThePictureTwice) {
  auto& store = media_test::cloudStore();
  store.clear();
  store.uploadService().clearCalls();
  ASSERT_NE(openChat(), nullptr);
  chat_->sendImageMessage(testPhoto());
  ASSERT_TRUE(waitForRows([&] { return !models().empty() && models().back()->status() == 2; }, 10));
  chat_->switchEditMode();
  chat_->switchCellCheckedAtIndexPath(models().back()->indexPath());
  ASSERT_EQ(chat_->recordingCount(), 1);

  store.uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 0));
  KRToast::clearHistory();
  chat_->generateRecordNote();
  ASSERT_TRUE(runUntil([&] {
    const auto h = KRToast::history();
    return std::any_of(h.begin(), h.end(), [](const auto& s) { return s.text == QStringLiteral("生成失败"); });
  }, 10));
  EXPECT_TRUE(chat_->tableView()->isEditing());
  EXPECT_EQ(chat_->recordingCount(), 1);

  chat_->generateRecordNote();
  ASSERT_TRUE(runUntil([&] { return !chat_->tableView()->isEditing(); }, 10));
  const auto uploadsAfter = store.uploadService().calls().size();
  EXPECT_EQ(uploadsAfter, 2u);  // the refused one and the stored one
}

// The ticks of edit mode are drawn in the skin's colour: on his phone its blue, on hers its pink.
TEST_F(KRChatListTest, TicksAreDrawnInTheSkinsColour) {
  const QString id = stored(QStringLiteral("记下这句"), nowMs() - 60'000)->messageId();
  const auto info = KRUserInfo::shareInfo();
  const auto him = info->me();
  for (const auto& [gender, colour] : {std::pair{1, 0x5DD2FFu}, std::pair{2, 0xFFAEC5u}}) {
    SCOPED_TRACE(gender);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"gender", gender}}));
    ASSERT_NE(openChat(), nullptr);
    tapBarButton(true);
    ASSERT_TRUE(chat_->tableView()->isEditing());
    const auto bubble = bubbleOfRow(id);
    ASSERT_NE(bubble, nullptr);
    driver().tap(bubble);
    advance(0.5);
    ASSERT_TRUE(rowOf(id)->isSelected());
    auto cell = bubble->superview();
    while (cell && !std::dynamic_pointer_cast<KRChatViewCell>(cell)) cell = cell->superview();
    ASSERT_NE(cell, nullptr);
    const auto& check = std::static_pointer_cast<KRChatViewCell>(cell)->checkImageView();
    ASSERT_NE(check, nullptr);
    const QImage shot = driver().screenshot();
    const double scale = double(shot.width()) / window()->bounds().width();
    const auto colourAt = [&](double x, double y) {
      const ui::Point p = check->convertPointToView({x, y}, nullptr);
      return shot.pixelColor(int(p.x * scale), int(p.y * scale)).rgb() & 0xFFFFFFu;
    };
    // The disc's colour above the tick, and the tick itself still white.
    EXPECT_EQ(colourAt(12, 9), colour);
    const QColor tick(colourAt(10.5, 14));
    EXPECT_GE(std::min({tick.red(), tick.green(), tick.blue()}), 0xE0) << tick.name().toStdString();
    home_->dismissViewControllerAnimated(false);
    chat_.reset();
    advance(0.5);
  }
  info->setMe(him);
}

// A refused chat-record note is the central handler's to report: the screen keeps edit mode and its ticks, and
// nothing of the composer's road happens (no draft, no posting strip, no feed notice).
TEST_F(KRChatListTest, ARefusedRecordNoteKeepsEditModeAndItsTicksAndIsNotKeptAsADraft) {
  stored(QStringLiteral("记下这句"), nowMs() - 60'000);
  ASSERT_NE(openChat(), nullptr);
  int feedNotices = 0;
  auto& centre = fnd::NotificationCenter::defaultCenter();
  const auto observer = centre.addObserver(kKRRefreshFeedNotification, [&](const fnd::Notification&) { ++feedNotices; });
  chat_->switchEditMode();
  chat_->switchCellCheckedAtIndexPath(models().back()->indexPath());
  ASSERT_EQ(chat_->recordingCount(), 1);

  auto refused = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
  refused.method = QStringLiteral("POST");
  standin_->service().injectFault(refused);
  standin_->service().clearCalls();
  KRToast::clearHistory();
  chat_->generateRecordNote();
  // The progress display goes once the refusal is in.
  ASSERT_TRUE(runUntil([] {
    const auto shown = KRToast::current();
    return !shown || shown->kind != KRToast::Kind::Progress;
  }, 10));
  const auto calls = standin_->service().calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const auto& c) { return c.method == QStringLiteral("POST") && c.path.endsWith(QStringLiteral("/note/")); }),
            1);
  EXPECT_TRUE(chat_->tableView()->isEditing());
  EXPECT_EQ(chat_->recordingCount(), 1);
  EXPECT_TRUE(models().back()->isSelected());
  EXPECT_EQ(feedNotices, 0);
  EXPECT_FALSE(ui::ProgressStrip::isShown());
  for (const auto& shown : KRToast::history()) {
    EXPECT_NE(shown.text, KRDrawerManager::kKeptAsDraft);
    EXPECT_NE(shown.text, QStringLiteral("完成"));
  }
  centre.removeObserver(observer);
}

}  // namespace

namespace {

using namespace chat_screen_test;

class KRChatInvitationSearchTest : public ChatScreenFixture {
 protected:
  // Her pending invitation, then `newer` messages after it.
  MessagePtr pendingThen(int newer) {
    const qint64 t = static_cast<qint64>(fnd::Clock::now() * 1000) - 3'600'000;
    const auto invitation = stored(QString(), t, false,
                                   QJsonObject{{"type", 2},
                                               {"content", QJsonObject{{"time", qint64(fnd::Clock::now()) + 86400},
                                                                       {"status", 1}}}});
    for (int i = 0; i < newer; ++i) stored(QStringLiteral("n%1").arg(i), t + 1000 + i * 100);
    return invitation;
  }
};

TEST_F(KRChatInvitationSearchTest, APendingInvitationFiveHundredMessagesBackIsLoadedAndShown) {
  const auto invitation = pendingThen(500);
  ASSERT_NE(openChat(), nullptr);
  chat_->handleMoreDateKey();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("查看")));
  settleList();
  EXPECT_EQ(models().size(), 501u);
  EXPECT_EQ(models().front()->messageId(), invitation->messageId());
}

// A message stamped ahead of this phone's clock (the partner's runs ahead) is among the newest the search reads.
TEST_F(KRChatInvitationSearchTest, TheListLoadedForTheSearchKeepsAMessageStampedAheadOfThisPhone) {
  const auto invitation = pendingThen(20);
  const auto ahead = stored(QStringLiteral("她的钟快"), static_cast<qint64>(fnd::Clock::now() * 1000) + 90'000);
  ASSERT_NE(openChat(), nullptr);
  chat_->handleMoreDateKey();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("查看")));
  settleList();
  ASSERT_EQ(models().size(), 22u);
  EXPECT_EQ(models().front()->messageId(), invitation->messageId());
  EXPECT_EQ(models().back()->messageId(), ahead->messageId());
}

TEST_F(KRChatInvitationSearchTest, OneMoreIsTooFarBackAndDroppedLocally) {
  const auto invitation = pendingThen(501);
  ASSERT_NE(openChat(), nullptr);
  chat_->handleMoreDateKey();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("查看")));
  settleList();
  ASSERT_NE(shownAlert(), nullptr);
  EXPECT_EQ(shownAlert()->message(), QStringLiteral("记录太久远了,找不到了"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("不找了")));
  EXPECT_EQ(IMMessage_Extension::datingStatus(*IMClient::sharedClient()->messageStore()->message(invitation->messageId()))
                .value_or(0),
            5);
}

}  // namespace
