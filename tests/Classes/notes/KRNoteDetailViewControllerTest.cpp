#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/DB/rows/KRComment.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/chat/rows/KRChatVideoBubbleView.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/notes/KRNoteDetailRecordDataSourceAndDelegate.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRDropDown.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/EditMenuSteps.h"
#include "tests/support/KeyboardDriver.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class KRNoteDetailViewControllerTest : public FeedScreens {
 protected:
  [[nodiscard]] std::shared_ptr<KRNoteDetailViewController> detail() const {
    return std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController());
  }
  // The window point at the middle of a feed row.
  [[nodiscard]] ui::Point rowPoint(int row) const {
    const auto& table = feed_->tableView();
    const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
    return table->convertPointToView({r.origin.x + 30, r.origin.y + r.size.height - 12}, nullptr);
  }
  // Opens the first note of the feed with a finger.
  void openFirstNote() {
    const std::string rows = kinds();
    const auto row = static_cast<int>(rows.find('n'));
    ASSERT_GE(row, 0);
    driver().tapAt(rowPoint(row));
    settle();
    ASSERT_TRUE(detail());
  }
  [[nodiscard]] int commentCount() const {
    const auto screen = detail();
    return screen && screen->dataSourceAndDelegate() ? static_cast<int>(screen->dataSourceAndDelegate()->comments().size())
                                                     : -1;
  }
  bool waitForComments(int n) {
    return waitUntil([&] { return commentCount() == n && !detail()->isBusying(); });
  }
  // The note on the service with one comment of the partner's, opened from the feed.
  void openNoteWithOneComment(qint64 note, qint64 when) {
    serviceComment(note, when + 10, QStringLiteral("加油"));
    refresh();
    openFirstNote();
    ASSERT_TRUE(waitForComments(1));
  }
  // The service holds this method's requests to the path for `seconds` before it handles them.
  void holdRequests(const QString& path, const char* method, double seconds) {
    auto fault = standin::Fault::delay(path, seconds);
    fault.method = QString::fromLatin1(method);
    standin_->service().injectFault(fault);
  }
  // A finger on the reply bar, then the keys.
  void typeAndReturn(const QString& text) {
    driver().tap(detail()->inputToolbar()->textView());
    settle(0.5);
    korrintest::KeyboardDriver keys(window_);
    ASSERT_TRUE(keys.type(text));
    ASSERT_TRUE(keys.pressReturn());
  }
  [[nodiscard]] std::size_t storedComments(qint64 note) {
    return standin_->database()
        .query("SELECT id FROM records WHERE kind = 'comment' AND parent_id = ? AND deleted = 0", {note})
        .size();
  }
  // The comment the service kept after a stall shows once as the second, the bar is empty, it was posted once and
  // nothing was said.
  void expectKeptCommentShownOnce(const QString& path, const QString& text) {
    ASSERT_TRUE(waitUntil([&] { return commentCount() == 2 && !detail()->isBusying(); }));
    EXPECT_EQ(detail()->inputToolbar()->textView()->text(), QString());
    const auto last =
        std::dynamic_pointer_cast<KRRestComment>(detail()->dataSourceAndDelegate()->comments().back()->model());
    EXPECT_EQ(last->content().toString(), text);
    EXPECT_EQ(requests(path, "POST"), 1);
    EXPECT_TRUE(KRToast::history().isEmpty());
  }
};

TEST_F(KRNoteDetailViewControllerTest, CommentsLoadPageOnAcrossASharedSecondAndASentOneArrives) {
  const qint64 when = 1500000000;
  const qint64 note = serviceNote(when, QStringLiteral("今天的晚霞"));
  for (int i = 0; i < 12; ++i) serviceComment(note, when + 100, QStringLiteral("评论 %1").arg(i));
  refresh();
  openFirstNote();
  EXPECT_EQ(detail()->note_id().toInteger(), note);
  EXPECT_EQ(pageEvents().count("4_feed_click_note|"), 1);
  ASSERT_TRUE(waitForComments(10));
  // The next pull asks from the last one's second on and finds the two that share it.
  standin_->service().clearCalls();
  detail()->fetchNewComment();
  ASSERT_TRUE(waitForComments(12));
  ASSERT_FALSE(standin_->service().calls().empty());
  EXPECT_EQ(standin_->service().calls().front().query.value("create_timestamp_gt").toString(),
            QString::number(when + 99));
  // Everything came into the store as it arrived.
  EXPECT_EQ(engine()->selectCountModel<KRComment>(KRStoreCatalogue::commentsOfNote(note)), 12);

  // A reply typed into the bar and sent with the send key arrives like any other comment.
  const auto bar = detail()->inputToolbar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->textView()->placeholder(), "回复这条点滴");
  driver().tap(bar->textView());
  settle(0.5);
  korrintest::KeyboardDriver keys(window_);
  ASSERT_TRUE(keys.type(QStringLiteral("我也喜欢")));
  ASSERT_TRUE(keys.pressReturn());
  EXPECT_EQ(bar->textView()->text(), QString());
  ASSERT_TRUE(waitForComments(13));
  // Exactly one comment went out for one return.
  EXPECT_EQ(requests("/comment/", "POST"), 1);
  const auto last = std::dynamic_pointer_cast<KRRestComment>(detail()->dataSourceAndDelegate()->comments().back()->model());
  EXPECT_EQ(last->content().toString(), "我也喜欢");
  EXPECT_EQ(pageEvents().count("4_note_click_reply_success|"), 1);

  // A refused reply comes back into the bar.
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/note/"), 500, 500));
  detail()->didSendText(QStringLiteral("发不出去"));
  ASSERT_TRUE(waitUntil([&] {
    return pageEvents().contains("4_note_click_reply_failed|");
  }));
  EXPECT_EQ(bar->textView()->text(), "发不出去");
  EXPECT_EQ(commentCount(), 13);
  // An empty text, or one of spaces and line breaks only, is never sent; what was typed stays in the bar.
  standin_->service().clearCalls();
  detail()->didSendText(QString());
  for (const QString& blank : {QStringLiteral("   "), QStringLiteral(" \n\t "), QStringLiteral("\u3000\u3000")}) {
    bar->textView()->setText(blank);
    detail()->inputButtonPressed(*bar);
    EXPECT_EQ(bar->textView()->text(), blank);
  }
  runUntil([] { return false; }, 0.2);
  EXPECT_EQ(requests("/comment/", "POST"), 0);
}

// A comment whose request got no answer may still be stored by the service when the network comes back. Sent
// again, the service is asked first: the same text that arrived meanwhile is shown, not posted twice; a changed
// text is posted.
TEST_F(KRNoteDetailViewControllerTest, ACommentThatGotNoAnswerIsLookedForBeforeItIsSentAgain) {
  const qint64 when = 1500000000;
  const qint64 note = serviceNote(when, QStringLiteral("夜跑"));
  ASSERT_NO_FATAL_FAILURE(openNoteWithOneComment(note, when));
  const auto bar = detail()->inputToolbar();
  const QString path = QStringLiteral("/api/v2/note/%1/comment/").arg(note);
  const auto stored = [&](const QString& text) {
    int n = 0;
    for (const auto& row : standin_->database().query(
             "SELECT body FROM records WHERE kind = 'comment' AND parent_id = ? AND deleted = 0", {note})) {
      const auto body = QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object();
      n += body.value(QStringLiteral("content")).toString() == text ? 1 : 0;
    }
    return n;
  };
  struct Case {
    const char* resent;  // what the bar holds when it is sent again
    int posts;           // comment posts in all
    int added;           // comments the screen then shows more (a page at most)
    int between = 0;     // comments of the partner that reach the service first, more than a page of them
  };
  for (const Case c : {Case{"晚安", 1, 1}, Case{"晚安啦", 2, 2}, Case{"晚安", 1, 10, 12}}) {
    SCOPED_TRACE(c.resent);
    holdRequests(path, "POST", 1.0);
    // The look-up that follows the time-out at once is refused, so the text waits in the bar for the next send.
    auto refused = standin::Fault::httpStatus(path, 500, 500);
    refused.method = QStringLiteral("GET");
    standin_->service().injectFault(refused);
    standin_->service().clearCalls();
    const int before = commentCount();
    const auto failures = pageEvents().count("4_note_click_reply_failed|");
    detail()->didSendText(QStringLiteral("晚安"));
    settle(KRHttpApi::kTimeoutInterval + 1);
    ASSERT_TRUE(waitUntil([&] { return pageEvents().count("4_note_click_reply_failed|") == failures + 1; }));
    EXPECT_EQ(bar->textView()->text(), QStringLiteral("晚安"));
    ASSERT_TRUE(waitUntil([&] { return standin_->service().pendingFaults() == 0; }));
    // The network comes back and the service stores what it was sent.
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("晚安")) == 1; }));
    if (c.between > 0) {
      // The partner's comments land in the same second; the stored one is moved after them, onto a later page.
      const auto sent = standin_->database().queryOne(
          "SELECT id, create_timestamp FROM records WHERE kind = 'comment' AND parent_id = ? ORDER BY id DESC LIMIT 1",
          {note});
      ASSERT_TRUE(sent);
      const qint64 at = sent->value(QStringLiteral("create_timestamp")).toInteger();
      standin_->database().change("UPDATE records SET create_timestamp = ? WHERE id = ?",
                                  {at + 100, sent->value(QStringLiteral("id"))});
      for (int i = 0; i < c.between; ++i) serviceComment(note, at, QStringLiteral("第%1句").arg(i + 1));
    }

    bar->textView()->setText(QString::fromUtf8(c.resent));
    detail()->inputButtonPressed(*bar);
    ASSERT_TRUE(waitForComments(before + c.added));
    EXPECT_EQ(bar->textView()->text(), QString());
    EXPECT_EQ(requests(path, "POST"), c.posts);
    EXPECT_EQ(stored(QString::fromUtf8(c.resent)), 1);

    // Start the next case from a note without that comment.
    standin_->database().change("UPDATE records SET deleted = 1 WHERE kind = 'comment' AND parent_id = ? AND id <> "
                                "(SELECT MIN(id) FROM records WHERE kind = 'comment' AND parent_id = ?)",
                                {note, note});
  }
}

// The service stalls past the time-out and keeps the comment; the look-ups that follow get no answer either,
// until it answers again: then the comment shows once and leaves the bar, and nothing was said meanwhile.
TEST_F(KRNoteDetailViewControllerTest, ACommentKeptThroughAStallShowsOnceAndLeavesTheBarWhenTheServiceAnswers) {
  const qint64 when = 1500000000;
  const qint64 note = serviceNote(when, QStringLiteral("夜跑"));
  ASSERT_NO_FATAL_FAILURE(openNoteWithOneComment(note, when));
  const auto bar = detail()->inputToolbar();
  const QString path = QStringLiteral("/api/v2/note/%1/comment/").arg(note);
  // The post is held a second, the first look-up three: both outlast the phone's wait.
  holdRequests(path, "POST", 1.0);
  holdRequests(path, "GET", 3.0);
  standin_->service().clearCalls();
  KRToast::clearHistory();

  ASSERT_NO_FATAL_FAILURE(typeAndReturn(QStringLiteral("晚安")));
  EXPECT_EQ(bar->textView()->text(), QString());
  ASSERT_TRUE(runUntil([&] { return standin_->service().pendingFaults() == 1; }));
  settle(KRHttpApi::kTimeoutInterval + 1);
  // Timed out: the text is back in the bar, and the look-up has gone out.
  EXPECT_EQ(bar->textView()->text(), QStringLiteral("晚安"));
  ASSERT_TRUE(runUntil([&] { return standin_->service().pendingFaults() == 0; }));
  // Meanwhile the service stores the comment.
  ASSERT_TRUE(waitUntil([&] { return storedComments(note) == 2u; }));
  // The first look-up times out in turn; the next one finds the comment the service kept.
  settle(KRHttpApi::kTimeoutInterval + 1);
  ASSERT_NO_FATAL_FAILURE(expectKeptCommentShownOnce(path, QStringLiteral("晚安")));
  EXPECT_GE(requests(path, "GET"), 2);
  // Settled: what is typed next is a new comment.
  ASSERT_NO_FATAL_FAILURE(typeAndReturn(QStringLiteral("好梦")));
  ASSERT_TRUE(waitForComments(3));
  EXPECT_EQ(requests(path, "POST"), 2);
}

// The service answers again first to the look-up and only then stores the post it held (its queue's order): the
// look-up does not find the comment, a later one does, and the comment shows once and leaves the bar.
TEST_F(KRNoteDetailViewControllerTest, ACommentStoredAfterTheServiceAnswersTheLookUpStillShowsOnce) {
  const qint64 when = 1500000000;
  const qint64 note = serviceNote(when, QStringLiteral("夜跑"));
  ASSERT_NO_FATAL_FAILURE(openNoteWithOneComment(note, when));
  const auto bar = detail()->inputToolbar();
  const QString path = QStringLiteral("/api/v2/note/%1/comment/").arg(note);
  // The post is held three seconds; the look-ups are answered at once.
  holdRequests(path, "POST", 3.0);
  standin_->service().clearCalls();
  KRToast::clearHistory();

  ASSERT_NO_FATAL_FAILURE(typeAndReturn(QStringLiteral("晚安")));
  ASSERT_TRUE(runUntil([&] { return standin_->service().pendingFaults() == 0; }));
  settle(KRHttpApi::kTimeoutInterval + 1);
  EXPECT_EQ(bar->textView()->text(), QStringLiteral("晚安"));
  // The first look-up is answered without it; then the service stores it.
  ASSERT_TRUE(runUntil([&] { return storedComments(note) == 2u; }, 10));
  EXPECT_GE(requests(path, "GET"), 1);
  EXPECT_EQ(commentCount(), 1);
  EXPECT_EQ(bar->textView()->text(), QStringLiteral("晚安"));
  ASSERT_NO_FATAL_FAILURE(expectKeptCommentShownOnce(path, QStringLiteral("晚安")));
}

// The reply bar's edit menu: cut after an emoticon takes the selection to the clipboard, and paste puts it back.
TEST_F(KRNoteDetailViewControllerTest, CutAfterAnEmoticonTakesTheSelectionToTheClipboardAndPastesBack) {
  serviceNote(1500000000, QStringLiteral("晚霞"));
  refresh();
  openFirstNote();
  const auto bar = detail()->inputToolbar();
  driver().tap(bar->textView());
  settle(0.5);
  ASSERT_TRUE(bar->isFirstResponder());
  korrintest::expectCutAfterAnEmoticonAndPasteBack(driver(), *bar->textView()->internalTextView());
  (void)bar->resignFirstResponder();
  settle(0.5);
}

TEST_F(KRNoteDetailViewControllerTest, DeletingTheNoteTellsTheListsAndCloses) {
  const qint64 note = serviceNote(1500000000, QStringLiteral("要删掉的"));
  refresh();
  ASSERT_EQ(kinds(), "qnq");
  openFirstNote();
  std::vector<std::pair<QString, int>> posted;
  std::vector<fnd::NotificationCenter::ObserverId> ids;
  for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshMemoryNotification,
                              kKRRefreshFavoriteDetailNotification, kKRRefreshAlbumNotification}) {
    ids.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, [&posted](const fnd::Notification& n) {
      // The running app reloads its lists on its own (a profile or message fetch ending late under load); only
      // what the deletion tells them counts here.
      const int operation = NSNotification_KRNotification::operation(n).value_or(0);
      if (operation != KRRefreshOperationReload) posted.emplace_back(n.name(), operation);
    }));
  }
  detail()->operation();
  settle(0.5);
  ASSERT_TRUE(detail()->dropDownView());
  detail()->dropDownView()->tableView()->tapAtPoint(detail()->dropDownView()->tableView()->rectForRowAtIndexPath({0, 0}).origin +
                                                     ui::Point{5, 5});
  settle(0.5);
  ASSERT_TRUE(topAlert());
  EXPECT_EQ(topAlert()->message(), "确定删除?\n删除后将无法恢复,冲动是魔鬼!");
  topAlert()->dismissWithClickedButtonIndex(1);
  ASSERT_TRUE(waitUntil([&] {
    return feedNav()->topViewController() == feed_;
  }));
  for (const auto id : ids) fnd::NotificationCenter::defaultCenter().removeObserver(id);
  // A text note: the feed, the memories and the anniversary detail hear it, in that order; the album does not.
  QStringList heard;
  for (const auto& [name, operation] : posted) heard << QStringLiteral("%1:%2").arg(name).arg(operation);
  ASSERT_EQ(posted.size(), 3u) << heard.join(' ').toStdString();
  EXPECT_EQ(posted[0], std::make_pair(kKRRefreshFeedNotification, 2));
  EXPECT_EQ(posted[1], std::make_pair(kKRRefreshMemoryNotification, 2));
  EXPECT_EQ(posted[2], std::make_pair(kKRRefreshFavoriteDetailNotification, 2));
  EXPECT_EQ(kinds(), "qq");
  EXPECT_FALSE(storedNote(note));
  EXPECT_EQ(requests("/api/v2/note/", "DELETE"), 1);
}

TEST_F(KRNoteDetailViewControllerTest, TouchesOnACardCopyAndFollowLinks) {
  // The pages links ask for are recorded, not opened (the wiring tests open them).
  korrintest::LinkScreensRecorder linkScreens;
  const AppEnvironment::Installed installed(linkScreens);
  QStringList opened;
  linkScreens.heard = [&opened](const KRLinkTarget& target) { opened.append(target.url.toString()); };
  serviceNote(1500000000, QStringLiteral("{url:http://korrin.test/a,text:看这里}"));
  refresh();
  const int row = static_cast<int>(kinds().find('n'));
  ASSERT_GE(row, 0);
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("before"));
  // A long press copies the note's text; the screen stays.
  driver().longPressAt(rowPoint(row), 1.2);
  settle();
  EXPECT_NE(fnd::Pasteboard::generalPasteboard()->string(), "before");
  EXPECT_EQ(feedNav()->topViewController(), feed_);
  // A tap on the link opens it through the link router, not the note.
  std::shared_ptr<KRDrawItem> link;
  for (const auto& item : feed_->models()[static_cast<size_t>(row)]->items()) {
    if (std::dynamic_pointer_cast<KRDrawItemURL>(item)) link = item;
  }
  ASSERT_TRUE(link);
  const auto& table = feed_->tableView();
  const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
  const ui::Rect at = link->rect();
  driver().tapAt(table->convertPointToView(
      {r.origin.x + 10 + at.origin.x + at.size.width / 2, r.origin.y + 10 + at.origin.y + at.size.height / 2}, nullptr));
  settle();
  EXPECT_EQ(opened, QStringList{"http://korrin.test/a"});
  EXPECT_EQ(feedNav()->topViewController(), feed_);
}

TEST_F(KRNoteDetailViewControllerTest, TitlesCountStoredNotesAndAPushForThisNoteFetches) {
  for (const qint64 id : {3, 9, 15, 20, 41}) {
    auto row = std::make_shared<KRNote>();
    row->setId(id);
    row->setResource(QStringLiteral("[]"));
    ASSERT_TRUE(engine()->insertModel(row));
  }
  EXPECT_EQ(KRNoteDetailViewController::initWithNoteId(41)->title(), "第5条点滴");
  EXPECT_EQ(KRNoteDetailViewController::initWithNoteId(QStringLiteral("9"))->title(), "第2条点滴");
  EXPECT_EQ(KRNoteDetailViewController::initWithNoteId(42)->title(), "点滴");

  const qint64 note = serviceNote(1500000000, QStringLiteral("有人评论"));
  refresh();
  openFirstNote();
  // The first question for comments has been answered (empty).
  ASSERT_TRUE(waitUntil([&] {
    return requests("/comment/") >= 1 && !detail()->isBusying();
  }));
  ASSERT_TRUE(waitForComments(0));
  // After an empty answer the bottom pull rests for two seconds.
  settle(2.5);
  serviceComment(note, 1500000100, QStringLiteral("新评论"));
  struct Case {
    const char* what;
    QVariantMap info;
    int comments;
  };
  for (const Case& c : std::vector<Case>{
           {"another note", {{"id", "1"}, {"nid", QString::number(note + 1)}}, 0},
           {"a number for the note", {{"id", "1"}, {"nid", note}}, 0},
           {"this note", {{"id", "1"}, {"nid", QString::number(note)}}, 1},
       }) {
    SCOPED_TRACE(c.what);
    fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
        kKRRefreshNoteDetailNotification, KRRefreshOperationReload, 0, c.info));
    runUntil([] { return false; }, 0.3);
    ASSERT_TRUE(waitForComments(c.comments));
  }
}

// The card's time is when the note happened, as 回忆 shows it, not when the note was last changed: opened from the
// feed, from the store and from the service.
TEST_F(KRNoteDetailViewControllerTest, TheCardTellsWhenTheNoteHappenedNotWhenItLastChanged) {
  const qint64 happened = 1500000000;
  const qint64 changed = happened + 70;
  const qint64 note = serviceNote(changed, QStringLiteral("一分多钟前的事"), 1, {{"event_happen_datetime", happened}});
  const QString expected = Tools::translateTimestampToExplicitTime(happened).value();
  ASSERT_NE(expected, Tools::translateTimestampToExplicitTime(changed).value());
  const auto timeOf = [](const std::shared_ptr<KRLayoutInfo>& card) {
    for (const auto& item : card ? card->items() : KRDrawItemList{}) {
      if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item)) return text->text();
    }
    return QString();
  };
  refresh();
  openFirstNote();
  EXPECT_EQ(timeOf(detail()->feedLayoutInfo()), expected) << "from the feed";
  feedNav()->popViewControllerAnimated(false);
  settle();

  // Not stored on this phone: read from the service; then stored as the synchronisation stores it.
  ASSERT_FALSE(storedNote(note));
  std::shared_ptr<KRRestNote> read;
  for (const char* where : {"from the service", "from the store"}) {
    SCOPED_TRACE(where);
    if (read) ASSERT_TRUE(engine()->insertModel(read->toDBModel()));
    feedNav()->pushViewController(KRNoteDetailViewController::initWithNoteId(note), false);
    ASSERT_TRUE(waitUntil([&] { return detail() && detail()->feedLayoutInfo(); }));
    EXPECT_EQ(timeOf(detail()->feedLayoutInfo()), expected);
    read = std::dynamic_pointer_cast<KRRestNote>(detail()->feedLayoutInfo()->model());
    ASSERT_TRUE(read);
    feedNav()->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(KRNoteDetailViewControllerTest, TapsInASavedChatsBubblesReachTheScreen) {
  const qint64 when = 1500000000;
  QJsonArray messages;
  for (int i = 0; i < 2; ++i) {
    messages.append(QJsonObject{{"msgid", QStringLiteral("r%1").arg(i)},
                                {"timestamp", (when + i * 10) * 1000},
                                {"from", QString::number(couple_.maleId)},
                                {"to", "x"},
                                {"body", QJsonObject{{"type", 1}, {"msg", QStringLiteral("聊天 %1").arg(i)}}}});
  }
  serviceNote(when, QString(), 6, {{"messages", messages}});
  refresh();
  // The saved chat's card is tall: it is brought into view before the finger opens it.
  feed_->tableView()->scrollToRowAtIndexPath({static_cast<int>(kinds().find('n')), 0},
                                             ui::TableViewScrollPosition::Middle, false);
  settle(0.5);
  openFirstNote();
  ASSERT_TRUE(waitForComments(0));
  settle();
  std::shared_ptr<KRChatViewCell> row;
  for (const auto& cell : detail()->tableView()->visibleCells()) {
    if (!row) row = std::dynamic_pointer_cast<KRChatViewCell>(cell);
  }
  ASSERT_TRUE(row);
  ASSERT_TRUE(row->bubbleView());

  // A touch on a plain bubble only takes the focus from the reply bar.
  const auto bar = detail()->inputToolbar();
  driver().tap(bar->textView());
  settle(0.5);
  ASSERT_TRUE(bar->isFirstResponder());
  driver().tap(row->bubbleView());
  settle(0.5);
  EXPECT_FALSE(bar->isFirstResponder());
  EXPECT_EQ(feedNav()->topViewController(), detail());

  // The text bubble's links, addresses and numbers, raised where the bubble raises them.
  // The pages links ask for are recorded, not opened (the wiring tests open them).
  korrintest::LinkScreensRecorder linkScreens;
  const AppEnvironment::Installed installed(linkScreens);
  QStringList opened;
  linkScreens.heard = [&opened](const KRLinkTarget& target) { opened.append(target.url.toString()); };
  const auto app = fnd::Application::sharedApplication();
  struct Case {
    const char* what;
    QString event;
    QString key;
    QString value;
    QString link;       // what the link router was handed
    QString sheet;      // the sheet's title
    QString openedURL;  // what its address button opened
  };
  for (const Case& c : std::vector<Case>{
           {"www link", kRouterEventTextURLTapEventName, "url", "www.korrin.test/a", "http://www.korrin.test/a", {}, {}},
           {"full link", kRouterEventTextURLTapEventName, "url", "https://korrin.test/b", "https://korrin.test/b", {}, {}},
           {"e-mail", kRouterEventTextEmailTapEventName, "email", "a+b@korrin.test", {}, "发送邮件",
            "mailto:a%2Bb@korrin.test"},
           {"phone", kRouterEventTextPhoneTapEventName, "phone", "10086", {}, "拨打电话", "tel:10086"},
       }) {
    SCOPED_TRACE(c.what);
    opened.clear();
    const auto before = app->openedURLs().size();
    row->bubbleView()->routerEventWithName(c.event, {{c.key, c.value},
                                                     {kRouterEventMessageKey, routerValueOfMessage(row->messageModel())}});
    settle(0.5);
    EXPECT_EQ(opened, c.link.isEmpty() ? QStringList() : QStringList{c.link});
    if (c.sheet.isEmpty()) {
      EXPECT_FALSE(topSheet());
      continue;
    }
    const auto sheet = topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), c.sheet);
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), c.value);
    sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex());
    settle(0.5);
    ASSERT_EQ(app->openedURLs().size(), before + 1);
    EXPECT_EQ(app->openedURLs().back().toString(QUrl::FullyEncoded), c.openedURL);
  }
  // Events stop at the screen: the feed below never sees them.
  EXPECT_EQ(feedNav()->topViewController(), detail());
}

// A saved chat holding a clip that 生成点滴 put on the cloud store, whose host the configuration names with its
// port, as the run's stand-in does.
class SavedChatVideoTest : public KRNoteDetailViewControllerTest {
 protected:
  // Stores a two-second quadrant clip and a saved chat note holding it; opens the feed on it.
  void savedChatWithClip() {
    const QString clip = tempPath(QStringLiteral("saved.mp4"));
    korrintest::video::writeClip(clip, {{240, 240}, 2.0, 12, 0, false});
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    store_->putObject(standin::CloudStore::kNoteBucket, QStringLiteral("video_saved.mp4"), file.readAll(),
                      QStringLiteral("video/mp4"));
    const QString address =
        QStringLiteral("http://") + store_->downloadHost(standin::CloudStore::kNoteBucket) + "/video_saved.mp4";
    ASSERT_TRUE(QUrl(address).port() > 0);
    const qint64 when = 1500000000;
    const QJsonArray messages{QJsonObject{
        {"msgid", "v1"},
        {"timestamp", when * 1000},
        {"from", QString::number(couple_.femaleId)},
        {"to", QString::number(couple_.maleId)},
        {"body", QJsonObject{{"type", 3}, {"url", address}, {"width", 240}, {"heigth", 240}, {"length", 2}}}}};
    serviceNote(when, QString(), 6, {{"messages", messages}});
    refresh();
    feed_->tableView()->scrollToRowAtIndexPath({static_cast<int>(kinds().find('n')), 0},
                                               ui::TableViewScrollPosition::Middle, false);
    settle(0.5);
  }
  // The video bubble on the feed's card or in the detail.
  [[nodiscard]] std::shared_ptr<KRChatVideoBubbleView> videoBubble(bool onCard) {
    return std::dynamic_pointer_cast<KRChatVideoBubbleView>(driver().findView([onCard](const ui::View& v) {
      const auto* bubble = dynamic_cast<const KRChatVideoBubbleView*>(&v);
      return bubble && bubble->model() && bubble->model()->isShowInFeed() == onCard && bubble->window();
    }));
  }
  // The clip's first frame: its four quadrants.
  static constexpr const char* kStill = "red green blue yellow";
  [[nodiscard]] static std::string stillOf(const std::shared_ptr<KRChatVideoBubbleView>& bubble) {
    const auto image = bubble->imageView()->image();
    return image ? korrintest::video::quadrantColours(image->uprightBitmap()) : std::string();
  }
  // The colours of the bubble's quarters as the window shows them; the grey placeholder reads "other".
  [[nodiscard]] std::string shownStill(const std::shared_ptr<KRChatVideoBubbleView>& bubble) {
    // A frame passes, so the picture that arrived is drawn.
    settle(0.5);
    const QImage shot = driver().screenshot();
    const double scale = shot.width() / window_->bounds().width();
    const ui::Rect b = bubble->bounds();
    QStringList names;
    for (const auto& [fx, fy] : {std::pair{0.3, 0.3}, {0.7, 0.3}, {0.3, 0.7}, {0.7, 0.7}}) {
      const ui::Point p = bubble->convertPointToView({b.width() * fx, b.height() * fy}, nullptr);
      names << korrintest::video::colourName(shot.pixelColor(int(p.x * scale), int(p.y * scale)));
    }
    return names.join(u' ').toStdString();
  }
  [[nodiscard]] std::shared_ptr<KRMoviePlayerViewController> player() const {
    return std::dynamic_pointer_cast<KRMoviePlayerViewController>(menu_->presentedViewController());
  }
};

TEST_F(SavedChatVideoTest, TheCardAndTheDetailShowTheClipsFirstFrameFromTheStore) {
  savedChatWithClip();
  std::shared_ptr<KRChatVideoBubbleView> card;
  ASSERT_TRUE(waitUntil([&] {
    card = videoBubble(true);
    return card && stillOf(card) == kStill;
  }));
  EXPECT_EQ(shownStill(card), kStill);
  openFirstNote();
  ASSERT_TRUE(waitForComments(0));
  std::shared_ptr<KRChatVideoBubbleView> inDetail;
  ASSERT_TRUE(waitUntil([&] {
    inDetail = videoBubble(false);
    return inDetail && stillOf(inDetail) == kStill;
  }));
  EXPECT_EQ(shownStill(inDetail), kStill);
}

// 完成 stands over the detail's 返回. A tap meant for the player, whether it closes it or comes as the player
// leaves at the clip's end, leaves the detail where it is; 返回 answers again a moment later.
TEST_F(SavedChatVideoTest, ThePlayersDoneGivesBackTheDetailAndATapMeantForItDoesNotLeaveIt) {
  savedChatWithClip();
  openFirstNote();
  ASSERT_TRUE(waitForComments(0));
  settle();
  const auto bubble = videoBubble(false);
  ASSERT_TRUE(bubble);
  const auto play = [&] {
    driver().tap(bubble->videoPlayButton());
    if (!waitUntil([&] { return player() && player()->isPlaying(); })) return false;
    // The player has slid in and takes touches.
    settle(0.5);
    return player() && player()->isPlaying();
  };
  ASSERT_TRUE(play());
  const auto& done = player()->doneButton();
  const ui::Point doneSpot = done->convertPointToView(done->bounds().center(), nullptr);

  // 完成, and a second tap on it while the player slides away.
  driver().tapAt(doneSpot);
  advance(0.15);
  driver().tapAt(doneSpot);
  settle(1.5);
  EXPECT_FALSE(player());
  EXPECT_EQ(feedNav()->topViewController(), detail());

  // The clip ends and the player leaves by itself; the finger on its way to 完成 lands as it slides away and
  // just after.
  ASSERT_TRUE(play());
  for (int i = 0; i < 100 && player() && player()->isPlaying(); ++i) advance(0.05);
  ASSERT_TRUE(player() && !player()->isPlaying());
  for (const double wait : {0.15, 0.4, 0.2}) {
    advance(wait);
    driver().tapAt(doneSpot);
  }
  settle(0.2);
  EXPECT_FALSE(player());
  ASSERT_TRUE(detail());

  // Later the same spot is 返回 again.
  settle(KRMoviePlayerViewController::kTouchesHeldAfterLeaving);
  driver().tapAt(doneSpot);
  settle(1.5);
  EXPECT_EQ(feedNav()->topViewController(), feedNav()->viewControllers().front());
  EXPECT_FALSE(detail());
}

// A chat record of saved messages `seconds` after a start, all sent by the author.
std::shared_ptr<KRRestNote> chatRecord(const std::vector<int>& seconds, qint64 owner) {
  QJsonArray messages;
  int n = 0;
  for (const int s : seconds) {
    messages.append(QJsonObject{{"msgid", QStringLiteral("m%1").arg(++n)},
                                {"timestamp", 1600000000000LL + qint64(s) * 1000},
                                {"from", QString::number(owner)},
                                {"to", "2"},
                                {"body", QJsonObject{{"type", 1}, {"msg", QStringLiteral("第%1句").arg(n)}}}});
  }
  return std::make_shared<KRRestNote>(QJsonObject{{"id", 77},
                                                  {"resource_type", 6},
                                                  {"owner_user_id", owner},
                                                  {"resource", QJsonObject{{"messages", messages}}}});
}

TEST(KRNoteDetailRecordDataSource, TimeRowsFollowTheChatsRules) {
  struct Case {
    const char* what;
    std::vector<int> seconds;
    std::string rows;  // t: time row, m: message
  };
  std::vector<int> twenty(20, 5);
  std::vector<int> forty(40, 5);
  const auto rowsOf = [](int messages, const std::vector<int>& counted) {
    std::string out = "t";
    for (int i = 1; i <= messages; ++i) {
      out += 'm';
      if (std::find(counted.begin(), counted.end(), i) != counted.end()) out += 't';
    }
    return out;
  };
  for (const Case& c : std::vector<Case>{
           {"one message", {0}, "tm"},
           {"30 s apart share a time row", {0, 30}, "tmm"},
           {"61 s apart get one each", {0, 61}, "tmtm"},
           {"every 20th message", twenty, rowsOf(20, {20})},
           {"40 messages", forty, rowsOf(40, {20, 40})},
       }) {
    SCOPED_TRACE(c.what);
    const auto note = chatRecord(c.seconds, 5);
    KRNoteDetailRecordDataSourceAndDelegate source;
    source.setNote(note);
    std::string rows;
    QStringList times;
    for (const auto& row : source.dataArray()) {
      if (const auto* text = std::get_if<QString>(&row)) {
        rows += text->startsWith(KRNoteDetailRecordDataSourceAndDelegate::kTimeMark) ? 't' : 'x';
        times << *text;
      } else {
        rows += 'm';
        EXPECT_TRUE(std::get<std::shared_ptr<MessageModel>>(row)->isSender());
      }
    }
    EXPECT_EQ(rows, c.rows);
    // Counting rows carry the time of the message they follow, never the time of building.
    EXPECT_EQ(times.size(), std::count(rows.begin(), rows.end(), 't'));
    if (c.seconds.size() >= 20) {
      for (const QString& t : times) EXPECT_EQ(t, times.front());
    }
  }
  // The partner looking at a record the other saved sees the saver's messages on the sender's side too; a
  // record whose saver is someone else shows them on the other side.
  KRNoteDetailRecordDataSourceAndDelegate other;
  auto note = chatRecord({0}, 5);
  note->setOwner_user_id(6);
  other.setNote(note);
  ASSERT_EQ(other.dataArray().size(), 2u);
  EXPECT_FALSE(std::get<std::shared_ptr<MessageModel>>(other.dataArray()[1])->isSender());
}

}  // namespace
