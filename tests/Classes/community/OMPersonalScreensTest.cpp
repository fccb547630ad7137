/*
 * Drives the community's personal screens, which are the notification centre, message detail,
 * appeal, planting, profile and the lists of own trees, own buds and favourites, and checks what
 * they show, store and send. A test seeds rows in the community service's database or messages in
 * the local store, shows a screen through the fixture, acts by touch or by calling the screen's
 * own methods, then reads the recorded requests, toasts, events and database rows. Requests are
 * answered asynchronously, so expectations about them come after a wait on a condition. The store,
 * the current user, the device model, the pasteboard and the upload service are shared state,
 * which the fixture and the tests set up before a screen is made. Calls are recorded cumulatively
 * until cleared, so an expected count covers what went before it.
 */
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestSubBud.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/OMAlertTextFieldView.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/community/messages/OMAppealViewController.h"
#include "Classes/community/messages/OMMessageDetailViewController.h"
#include "Classes/community/messages/OMNotificationCenterViewController.h"
#include "Classes/community/profile/OMFavoriteTreesViewController.h"
#include "Classes/community/profile/OMMyBudViewController.h"
#include "Classes/community/profile/OMMyListViewController.h"
#include "Classes/community/profile/OMMyTreesViewController.h"
#include "Classes/community/profile/OMProfileViewController.h"
#include "Classes/community/services/OMBird+Message.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMCreateViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRTipsButton.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/community/CommunityListFixture.h"
#include "tests/support/BadgeProbe.h"
#include "tests/support/KeyboardDriver.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>

namespace {

// Builds an unread reply in the nested shape that OMBird_Message::initWithDictionary takes. The
// target's id sits in msg_to_content and the answering item's id in msg_content_detail, so the two
// can be told apart later. Type 1 ends up in the centre's first segment, types 2 and 3 in its
// second.
QJsonObject reply(int type, qint64 time, qint64 targetId, qint64 replyId) {
  return QJsonObject{{"msg_to_type", type},
                     {"create_timestamp", time},
                     {"is_read", 0},
                     {"owner_user_id", 5},
                     {"msg_to_user_id", 7},
                     {"msg_to_content", QJsonObject{{"id", targetId}, {"content", "我的芽"}, {"post_title", "树的标题"}}},
                     {"msg_content_detail", QJsonObject{{"id", replyId}, {"content", "回复了你"}}},
                     {"post", QJsonObject{{"id", 31}, {"title", "树的标题"}}}};
}

// Builds an unread system notice, which the centre lists in its third segment. The url decides
// what a tap does: with an address the row opens that address, with an empty one it opens the
// detail page. The content may hold a {url:...,text:...} token, which is laid out as a touchable
// link.
QJsonObject notice(qint64 time, const QString& url, const QString& content = QStringLiteral("你的树被移走了")) {
  return QJsonObject{{"msg_to_type", 100},
                     {"create_timestamp", time},
                     {"is_read", 0},
                     {"msg_detail", QJsonObject{{"title", "通知"}, {"content", content}, {"url", url}}}};
}

// Fixture for the personal screens on top of CommunityLists, adding the upload store, a recorder
// for opened links and helpers for messages, trees and touches. A test that needs a known
// community user calls signInCommunity first, because plantMine and the cache lookups use the
// userId_ it sets.
class PersonalScreens : public CommunityLists {
 protected:
  // The base goes first, since it builds the environment the rest relies on. The upload store is
  // obtained by reference and outlives a single test, so its objects, faults and calls are wiped
  // here; otherwise uploads() would count calls of an earlier test.
  void SetUp() override {
    CommunityLists::SetUp();
    store_ = &media_test::cloudStore();
    store_->clear();
    store_->uploadService().clearFaults();
    store_->uploadService().clearCalls();
    // Tests that need the tablet layout change the model, so each test starts again from the
    // phone.
    fnd::Device::setModelIdentifier(QStringLiteral("iPhone7,2"));
    fnd::Pasteboard::generalPasteboard()->resetForTests();
  }
  // Takes things down in reverse order of use: pending work gets time to land, then the navigation
  // stack lets go of its screens, then the database closes, and the base goes last. Closing the
  // database earlier would pull it from under screens that may still read it.
  void TearDown() override {
    // A condition that never holds turns runUntil into a plain wait for its full limit. The same
    // idiom is used further down to give an unwanted request the time to show up.
    runUntil([] { return false; }, 0.5);
    nav_.reset();
    if (const auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    CommunityLists::TearDown();
  }

  // A real touch on a row of a list, scrolled into view first.
  void tapRow(const std::shared_ptr<ui::TableView>& table, int row) {
    // Scrolls without animation and to the middle, so the cell is in its final place when it is
    // touched and not at the edge of the list.
    table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableViewScrollPosition::Middle, false);
    advance(0.1);
    const auto cell = table->cellForRowAtIndexPath(ui::IndexPath(row, 0));
    // In a helper, ASSERT_TRUE returns from the helper alone. The calling test goes on, which is
    // why callers check the opened screen themselves.
    ASSERT_TRUE(cell);
    driver_->tap(cell);
  }
  // Waits for a condition, then advances further so that transitions and toasts set off by it can
  // finish. The answer tells whether the condition was met within the limit, not whether it still
  // holds after the extra time.
  bool settleUntil(const std::function<bool()>& condition) {
    const bool met = runUntil(condition, 10);
    advance(0.6);
    return met;
  }
  // Reads a colour at a position given in points of a 375-point-wide screen. The scale comes from
  // the image itself: in a shot 750 pixels wide it is 2, so point (300, 84) is read at pixel (600,
  // 168).
  static QColor pixel(const QImage& shot, double x, double y) {
    const double scale = double(shot.width()) / 375.0;
    return shot.pixelColor(int(x * scale), int(y * scale));
  }
  // Stores messages as the message centre's fetch does; answers their row ids.
  std::vector<QJsonValue> storeMessages(const std::vector<QJsonObject>& messages, bool read = false) {
    std::vector<QJsonValue> ids;
    const auto engine = KRStoreEngine::shareInstance();
    for (const auto& message : messages) {
      auto row = OMBird_Message::initWithDictionary(message);
      // Overrides the is_read of 0 that the builders write, so one builder serves for both read
      // and unread rows.
      if (read) row->setIs_read(QJsonValue(1));
      EXPECT_TRUE(engine->insertModel(row));
      // The id is taken after the insert, so that it is the one the stored row goes by. Tests
      // compare it with the bird_id that links and appeals carry.
      ids.push_back(row->id());
    }
    return ids;
  }
  // Counts in the database, not on the screen. A screen can keep showing a message among its
  // unread ones after the stored row was marked read, so tests check the two separately.
  [[nodiscard]] static int unreadRows(KRStoreCatalogue::KRBirdList list) {
    return KRStoreEngine::shareInstance()->selectCountModel<OMBird>(KRStoreCatalogue::unreadBirds(list, 1000));
  }
  // Picks the POST calls out of everything the upload service recorded. A failed attempt counts as
  // well, which lets a test tell how many uploads a retry added.
  [[nodiscard]] std::vector<standin::Service::RecordedCall> uploads() const {
    std::vector<standin::Service::RecordedCall> out;
    for (const auto& c : store_->uploadService().calls()) {
      if (c.method == QLatin1String("POST")) out.push_back(c);
    }
    return out;
  }
  // Creates the user at the service and sets the same id as the current user, so screens find a
  // valid user without fetching one. Tests about a user that is not known yet call
  // seedCommunityUser alone instead.
  void signInCommunity() {
    const qint64 id = seedCommunityUser();
    OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(
        QJsonObject{{"id", id}, {"gender", 1}, {"pre", "青禾"}, {"suf", "阿树"}}));
    userId_ = id;
  }
  // Inserts a tree of the signed-in user straight into the service's database and answers its id.
  // No request is made, so the recorded calls stay untouched. It needs userId_ and is therefore
  // called after signInCommunity; before that the tree would belong to user 0.
  qint64 plantMine(const QString& title, qint64 time) {
    return community_->database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
        "VALUES(?, ?, ?, '内容', ?, ?)",
        {groveId_, userId_, title, time, time});
  }

  // Points at the shared upload store and does not own it; it is null until SetUp has run.
  standin::CloudStore* store_ = nullptr;
  // Appeals open the community's screen as in the program; the pages other links ask for are recorded, not opened
  // (the wiring tests open them).
  korrintest::LinkScreensRecorder linkScreens_{std::vector{KRLinkTarget::Kind::Appeal}};
  // Declared after linkScreens_ on purpose: members are built in order of declaration and
  // destroyed in reverse, so the recorder exists before it is installed and outlives its
  // installation.
  AppEnvironment::Installed linkScreensInstalled_{linkScreens_};
  [[nodiscard]] QStringList links() const { return linkScreens_.openedURLs(); }
  // Stays 0 until signInCommunity has run.
  qint64 userId_ = 0;
};

// Checks the choice of the opening segment: the first one, from the left, that holds something
// unread, and the first of all when nothing is unread. With replies of type 2 and a notice, for
// instance, segment 1 wins over segment 2.
TEST_F(PersonalScreens, TheNotificationCentreOpensOnTheFirstSegmentWithUnreadMessages) {
  struct Case {
    const char* name;
    std::vector<QJsonObject> messages;
    int segment;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"only notices", {notice(1700000001, QString())}, 2},
      {"replies and notices", {reply(2, 1700000002, 31, 44), notice(1700000001, QString())}, 1},
      {"all", {reply(1, 1700000003, 30, 43), reply(2, 1700000002, 31, 44), notice(1700000001, QString())}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store, so the rows of the case before are removed first; they would
    // otherwise decide the segment.
    KRStoreEngine::shareInstance()->deleteModel<OMBird>();
    storeMessages(c.messages);
    const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
    EXPECT_EQ(centre->segmentedControl()->selectedSegmentIndex(), c.segment);
    // The last row is the one that loads older messages, and it is there even with no messages. An
    // empty store therefore gives 0 + 1 rows and the other cases 1 + 1, since each holds one
    // message per segment, including the case with three messages.
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(0), (c.segment == 0 && c.messages.empty() ? 0 : 1) + 1);
  }
}

// Follows the message centre through four calls: one without a user, which sends nothing, a first
// fetch, a repeated one and a failing one. The number of requests is cumulative, so the waits
// expect 1, 2 and 3.
TEST_F(PersonalScreens, TheMessageCentreFetchesTheCommunitysMessagesOnceItsUserIsKnown) {
  KRStoreEngine::shareInstance()->deleteModel<OMBird>();
  const auto fetches = [this] { return int(callsTo(QStringLiteral("/api/v3/message/")).size()); };
  const auto centre = KRMessageCenter::shareCenter();
  centre->fetchOMMessages();
  advance(0.5);
  EXPECT_EQ(fetches(), 0) << "no community user yet";

  signInCommunity();
  const qint64 partner =
      community_->seedUser(couple_.femaleId, couple_.loversId, 2, QStringLiteral("青禾"), QStringLiteral("阿花"));
  community_->seedDemoConversation(userId_, partner);
  centre->fetchOMMessages();
  // The request is recorded before its answer has been stored, so the wait also needs the fetching
  // flag to fall. Counting rows after the request alone could find the store still empty.
  ASSERT_TRUE(settleUntil([&] { return fetches() == 1 && !centre->isFetchingOMMessages(); }));
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Buds), 2);
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Replies), 1);
  EXPECT_GE(unreadRows(KRStoreCatalogue::KRBirdList::Notices), 1) << "the welcome broadcast";
  const auto screen = show(std::make_shared<OMNotificationCenterViewController>());
  EXPECT_EQ(screen->segmentedControl()->selectedSegmentIndex(), 0);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2 + 1);

  // The next fetch asks from the newest broadcast on and stores nothing twice.
  const auto newest = KRStoreEngine::shareInstance()->selectOneModel<OMBird>(KRStoreCatalogue::newestBirdOfType(1000));
  // Asserted because the timestamp compared below is read from this row.
  ASSERT_TRUE(newest);
  centre->fetchOMMessages();
  ASSERT_TRUE(settleUntil([&] { return fetches() == 2 && !centre->isFetchingOMMessages(); }));
  EXPECT_EQ(callsTo(QStringLiteral("/api/v3/message/")).back().query.value("timestamp").toVariant().toLongLong(),
            fnd::integerValueOf(newest->create_timestamp()));
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Buds), 2);
  // A failed fetch stores nothing and lets the next one run.
  community_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v3/message/"), 500, 500));
  centre->fetchOMMessages();
  // The wait covers the flag as well as the request, which shows that an answer with status 500
  // ends the fetch too.
  ASSERT_TRUE(settleUntil([&] { return fetches() == 3 && !centre->isFetchingOMMessages(); }));
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Buds), 2);
}

// The first visit after a sign-in: the community user is fetched only after the tab root appeared. Once it is
// known, the root does what its appearance does (avatar, badge, the notices) without being left first; a later
// notice of a known user (a tree planted, say) asks for nothing more.
TEST_F(PersonalScreens, TheTabRootFetchesTheNoticesOnceItsUserBecomesKnownWhileShown) {
  KRStoreEngine::shareInstance()->deleteModel<OMBird>();
  // Counts the message requests so far; the test expects the count to reach 1 and stay there.
  const auto fetches = [this] { return int(callsTo(QStringLiteral("/api/v3/message/")).size()); };
  const qint64 me = seedCommunityUser();
  const qint64 partner =
      community_->seedUser(couple_.femaleId, couple_.loversId, 2, QStringLiteral("青禾"), QStringLiteral("阿花"));
  community_->seedDemoConversation(me, partner);
  // The user exists at the service but not in the shared user info, so the root has to appear
  // first and learn about the user afterwards.
  ASSERT_FALSE(OMUserInfo::shareInfo()->isValidity()) << "signed in, the community user not read yet";

  const auto root = show(std::make_shared<OMMainViewController>());
  // Kept before the user is known, so that the comparison further down can tell a newly made item
  // from this one.
  const auto placeholder = root->navigationItem()->leftBarButtonItem();
  const auto button = std::dynamic_pointer_cast<KRTipsButton>(root->messageItem()->customView());
  ASSERT_TRUE(button);
  // Waits for the whole chain: user read, notices requested, fetch finished and badge visible.
  // Stopping at the request would read the badge before the messages are counted.
  ASSERT_TRUE(settleUntil([&] {
    return OMUserInfo::shareInfo()->isValidity() && fetches() == 1 &&
           !KRMessageCenter::shareCenter()->isFetchingOMMessages() && !button->tipsLabel()->isHidden();
  })) << "the notices wait for the root to be left";
  EXPECT_EQ(nav_->topViewController(), root);
  EXPECT_EQ(button->tipsLabel()->text(), QString::number(KRMessageCenter::shareCenter()->menuMessageCount(1)));
  // Comparing with the message centre's own count would also pass if both were zero, so zero is
  // ruled out separately.
  EXPECT_NE(button->tipsLabel()->text(), QStringLiteral("0"));
  EXPECT_NE(root->navigationItem()->leftBarButtonItem(), placeholder) << "the avatar item is made again";

  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(kOMRefreshMainNotification, KRRefreshOperationReload, {}));
  // Leaves time for a second request to be sent, so that the unchanged count means something.
  advance(0.5);
  EXPECT_EQ(fetches(), 1);
}

// Marking as read goes by target, not by row. Two of the three replies concern item 31, with types
// 2 and 3, and one concerns item 32; a tap on the first leaves one unread row in the store.
TEST_F(PersonalScreens, ATappedReplyMarksEveryReplyOfItsTargetReadAndOpensTheBud) {
  storeMessages({reply(2, 1700000005, 31, 44), reply(3, 1700000004, 31, 45), reply(2, 1700000003, 32, 46)});
  const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
  ASSERT_EQ(centre->segmentedControl()->selectedSegmentIndex(), 1);
  // The entries point to the models the list holds, so the read flags checked after the tap are
  // those of the screen's own models. They are ordered newest first: indexes 0 and 1 are the
  // replies to 31, index 2 the one to 32.
  const auto& unread = centre->budMessageDataSource()->unreadMessages();
  ASSERT_EQ(unread.size(), 3u);
  // Calls the table's selection method directly; the tests that use tapRow cover the way from a
  // touch to this method.
  centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath(0, 0));
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Replies), 1);
  const auto isRead = [&](std::size_t i) {
    return std::dynamic_pointer_cast<OMRestMessage>(unread[i]->model())->is_read().toInt();
  };
  EXPECT_EQ(isRead(0), 1);
  EXPECT_EQ(isRead(1), 1);
  EXPECT_EQ(isRead(2), 0);
  const auto bud = top<OMBudViewController>();
  ASSERT_TRUE(bud);
  EXPECT_EQ(bud->fromMessageType(), 2);
  ASSERT_TRUE(bud->bud());
  // The bud on the page is the target of the reply, 31, while the item to answer is the reply
  // itself, 44. Swapping the two would still open a page, but the wrong one.
  EXPECT_EQ(fnd::integerValueOf(bud->bud()->id()), 31);
  ASSERT_TRUE(bud->to_reply_subbud());
  EXPECT_EQ(fnd::integerValueOf(bud->to_reply_subbud()->id()), 44);
  EXPECT_EQ(bud->title(), QStringLiteral("树的标题"));
  back();
  // The read rows stay in the unread part until the segment loads again.
  EXPECT_EQ(centre->tableView()->numberOfRowsInSection(0), 4);
  const QImage shot = driver_->screenshot(QDir(sandboxRoot()).filePath("notifications.png"));
  // The first point lies 20 points below the 64 points of status and navigation bar, in the white
  // segment area. The second lies inside the bar, which must not be white.
  EXPECT_EQ(pixel(shot, 300, 64 + 20), QColor(Qt::white));
  EXPECT_NE(pixel(shot, 10, 40), QColor(Qt::white));
}

// Uses messages as the service really sends them instead of the builders above, so that the fields
// the bud page takes from a message are checked against the service's own format. Both kinds are
// opened: a bud on my tree and a sub-bud under my bud.
TEST_F(PersonalScreens, AMessageRowOpensItsBudReadyToAnswerWhatTheMessageBrought) {
  signInCommunity();
  const qint64 partner =
      community_->seedUser(couple_.femaleId, couple_.loversId, 2, QStringLiteral("青禾"), QStringLiteral("阿花"));
  const qint64 treeId = community_->seedDemoConversation(userId_, partner);
  const auto fetched = call(OMHttpApi::apiMessageWithData({}));
  ASSERT_EQ(fetched->successes, 1);
  std::vector<QJsonObject> messages;
  // Takes the "messages" array and leaves "notices" aside, so the store holds replies only.
  for (const auto& message : fetched->data.toObject().value("messages").toArray()) {
    messages.push_back(message.toObject());
  }
  storeMessages(messages);
  const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
  ASSERT_EQ(centre->segmentedControl()->selectedSegmentIndex(), 0);
  // Answers null for an empty list and also for a model of another type, so one ASSERT_TRUE at the
  // caller covers both.
  const auto firstOf = [](const std::vector<std::shared_ptr<KRLayoutInfo>>& unread) {
    return unread.empty() ? nullptr : std::dynamic_pointer_cast<OMRestUserMessage>(unread[0]->model());
  };

  // A new bud on my tree: the reply answers that bud.
  ASSERT_EQ(centre->treeMessageDataSource()->unreadMessages().size(), 2u);
  const auto newBud = firstOf(centre->treeMessageDataSource()->unreadMessages());
  ASSERT_TRUE(newBud && !newBud->fullUsername().isEmpty());
  tapRow(centre->tableView(), 0);
  auto screen = top<OMBudViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->fromMessageType(), 1);
  EXPECT_TRUE(screen->bud_id().isNull()) << "the message's bud shows without a fetch";
  ASSERT_TRUE(screen->bud() && screen->budInfo());
  EXPECT_EQ(fnd::integerValueOf(screen->bud()->id()), newBud->msg_content_id().toInteger());
  EXPECT_EQ(fnd::integerValueOf(screen->bud()->to_post_id()), treeId);
  EXPECT_EQ(screen->title(), QStringLiteral("周末一起去看海"));
  EXPECT_EQ(screen->inputToolbar()->textView()->placeholder(), QStringLiteral("回复@") + newBud->fullUsername());
  // Zero means the answer goes to the bud itself; for a message about a sub-bud, further down, the
  // field holds that sub-bud's id.
  EXPECT_EQ(screen->to_sub_bud_id(), 0);
  EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()) << "the way to the tree";
  back();

  // A sub-bud answering my bud: the reply answers that sub-bud, under my bud and its sub-buds.
  centre->setSegmentControlIndex(1);
  // Switching the segment is needed before the tap, since both segments share one table and row 0
  // would otherwise still be the new bud.
  ASSERT_EQ(centre->budMessageDataSource()->unreadMessages().size(), 1u);
  const auto answer = firstOf(centre->budMessageDataSource()->unreadMessages());
  ASSERT_TRUE(answer && !answer->fullUsername().isEmpty());
  tapRow(centre->tableView(), 0);
  screen = top<OMBudViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->fromMessageType(), 2);
  ASSERT_TRUE(screen->bud() && screen->to_reply_subbud());
  // Here the message's target is my bud and its content is the sub-bud, so the page shows
  // msg_to_id and answers msg_content_id. In the first segment the page shows msg_content_id.
  EXPECT_EQ(fnd::integerValueOf(screen->bud()->id()), answer->msg_to_id().toInteger());
  EXPECT_EQ(fnd::integerValueOf(screen->to_reply_subbud()->id()), answer->msg_content_id().toInteger());
  EXPECT_EQ(screen->to_sub_bud_id(), answer->msg_content_id().toInteger());
  EXPECT_EQ(screen->inputToolbar()->textView()->placeholder(), QStringLiteral("回复@") + answer->fullUsername());
  // The bud and the answer come with the message, but the list of sub-buds is fetched after
  // opening and needs a wait.
  ASSERT_TRUE(settleUntil([&] { return screen->subBudModels().size() == 1; }));
  const auto sub = std::dynamic_pointer_cast<OMRestSubBud>(screen->subBudModels()[0]->model());
  EXPECT_EQ(sub->content().toString(), QStringLiteral("谢谢你呀"));
  EXPECT_EQ(nav_->topViewController(), screen);
}

// Loads older messages through the table's last row. With 45 read rows the first tap brings 40 and
// leaves the end open; the second brings the other 5 and reaches it.
TEST_F(PersonalScreens, ReadMessagesPageFortyAtATimeAndAllReadMarksTheSegment) {
  std::vector<QJsonObject> read;
  // Times rise with i, so the newest read message is 1600000044 and the oldest 1600000000; the
  // order check below relies on this.
  for (int i = 0; i < 45; ++i) read.push_back(reply(1, 1600000000 + i, 30, 100 + i));
  storeMessages(read, true);
  storeMessages({reply(1, 1700000001, 30, 1), reply(1, 1700000002, 30, 2)});
  const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
  const auto source = centre->treeMessageDataSource();
  ASSERT_EQ(source->unreadMessages().size(), 2u);
  // Works out the last row anew at each tap because it moves down as messages arrive: with two
  // unread messages it is row 2 at first and row 42 after the first page.
  const auto tapLast = [&] {
    const int rows = centre->tableView()->numberOfRowsInSection(0);
    centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath(rows - 1, 0));
  };
  tapLast();
  EXPECT_EQ(source->moreMessages().size(), 40u);
  EXPECT_FALSE(source->reachToBottom());
  tapLast();
  EXPECT_EQ(source->moreMessages().size(), 45u);
  EXPECT_TRUE(source->reachToBottom());
  // Newest first, and the second page continues below the first.
  const auto stamp = [&](std::size_t i) {
    return std::dynamic_pointer_cast<OMRestMessage>(source->moreMessages()[i]->model())->create_timestamp().toInteger();
  };
  EXPECT_EQ(stamp(0), 1600000044);
  EXPECT_EQ(stamp(44), 1600000000);
  EXPECT_TRUE(events_.contains("4_omela_noti_load_more|"));
  // Row 47 follows 2 unread and 45 read messages, so it is the loading row, now saying that there
  // is nothing more.
  const auto more = source->cellForRowAtIndexPath(*centre->tableView(), ui::IndexPath(47, 0));
  ASSERT_TRUE(more);
  EXPECT_EQ(more->textLabel()->text(), QStringLiteral("无更多消息了"));

  centre->allRead();
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Buds), 0);
  EXPECT_TRUE(events_.contains("4_omela_noti_set_read|"));
  // The stored rows alone are not enough: the models already on screen must turn read as well, or
  // the list would go on drawing them as unread.
  EXPECT_EQ(std::dynamic_pointer_cast<OMRestMessage>(source->unreadMessages()[0]->model())->is_read().toInt(), 1);
}

// Compares the two ways a notice opens, then checks how the row id is added to a link. The list is
// newest first, so the notice with the address is row 1 and the one with the link in its text,
// ids[1], is row 0.
TEST_F(PersonalScreens, ANoticeOpensItsAddressOrItsDetailWhoseLinksCarryTheRowId) {
  const auto ids = storeMessages({notice(1700000001, QStringLiteral("http://127.0.0.1/notice.html")),
                                  notice(1700000002, QString(), QStringLiteral("请看 {url:omeladao://appeal?accusation_id=5,text:申诉}"))});
  const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
  ASSERT_EQ(centre->segmentedControl()->selectedSegmentIndex(), 2);
  centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath(1, 0));
  EXPECT_EQ(links(), QStringList{"http://127.0.0.1/notice.html"});
  // The address goes to the recorder instead of a page, so the stack still holds the centre alone.
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath(0, 0));
  advance(0.6);
  const auto detail = std::dynamic_pointer_cast<OMMessageDetailViewController>(nav_->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->title(), QStringLiteral("通知"));
  EXPECT_EQ(fnd::integerValueOf(detail->message()->id()), fnd::integerValueOf(ids[1]));
  EXPECT_EQ(unreadRows(KRStoreCatalogue::KRBirdList::Notices), 0);

  struct Link {
    QString address;
    QString expected;
  };
  // The separator depends on the link: one that already has a query gets "&bird_id=9", one without
  // gets "?bird_id=9".
  for (const auto& link : {Link{"omeladao://appeal?accusation_id=5", "omeladao://appeal?accusation_id=5&bird_id=9"},
                           Link{"omeladao://appeal", "omeladao://appeal?bird_id=9"}}) {
    const auto url = OMMessageDetailViewController::linkWithBirdId(link.address, QJsonValue(9));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), link.expected);
  }
  // A row id that is not a decimal id is never attached.
  EXPECT_EQ(OMMessageDetailViewController::linkWithBirdId("omeladao://appeal", QJsonValue("9&x=1"))->absoluteString(),
            "omeladao://appeal");
}

// The "申诉" of a notice in the list, touched there, opens the appeal of that notice as its detail's link does.
TEST_F(PersonalScreens, ANoticesAppealLinkInTheListOpensItsAppeal) {
  // The appeal page itself is opened here, not recorded, because the fixture's recorder lets
  // appeal links through.
  signInCommunity();
  storeMessages({notice(1700000001, QString())});
  // Stored in a call of its own, so ids[0] is the notice with the link. Being the newer one, it is
  // also the first unread card.
  const auto ids = storeMessages(
      {notice(1700000002, QString(), QStringLiteral("请看 {url:omeladao://appeal?accusation_id=5,text:申诉}"))});
  const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
  ASSERT_EQ(centre->segmentedControl()->selectedSegmentIndex(), 2);
  const auto card = centre->systemMessageDataSource()->unreadMessages()[0];
  // A card's text is laid out as separate items, and the link is one of them. The loop finds it by
  // type, so the test does not depend on its position.
  std::shared_ptr<KRDrawItemURL> link;
  for (const auto& item : card->items()) {
    if (auto url = std::dynamic_pointer_cast<KRDrawItemURL>(item)) link = url;
  }
  ASSERT_TRUE(link);
  const auto cell = std::dynamic_pointer_cast<KRModelCell>(centre->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  // The link's rectangle is measured inside the cell's content view while the touch needs a place
  // on the window, hence the conversion; a null view stands for the window.
  driver_->tapAt(cell->modelContentView()->convertPointToView(link->rect().center(), nullptr));
  advance(0.6);
  const auto appeal = std::dynamic_pointer_cast<OMAppealViewController>(nav_->topViewController());
  ASSERT_TRUE(appeal);
  EXPECT_EQ(appeal->params().value("bird_id").toString(), QString::number(fnd::integerValueOf(ids[0])));
  EXPECT_EQ(appeal->params().value("accusation_id").toString(), QStringLiteral("5"));
}

// Follows an appeal from its link to the marked notice: an empty reason is refused, a typed one is
// sent along with the link's query, and the second use of the link is turned down.
TEST_F(PersonalScreens, AnAppealSendsTheLinksQueryMarksTheNoticeAndIsNotOfferedTwice) {
  signInCommunity();
  const auto ids = storeMessages({notice(1700000001, QString())});
  const QString birdId = QString::number(fnd::integerValueOf(ids[0]));

  // Builds the navigation by hand with a plain page at the bottom, so the link has a stack to open
  // on and the appeal has a page to return to.
  nav_ = ui::NavigationController::withRootViewController(std::make_shared<KRSecondViewController>());
  window_->setRootViewController(nav_);
  advance(0.1);
  // The link deliberately carries a reason and an access_token of its own, to show that the typed
  // reason and the client's token take their place, and a value with a quote and an escape, to
  // show that it is passed on unchanged.
  ASSERT_TRUE(Tools::jumpToURL(fnd::URL::URLWithString(
      QStringLiteral("omeladao://appeal?bird_id=") + birdId +
      QStringLiteral("&accusation_id=12&type=2&note=a'b%26c&reason=linked&access_token=stolen"))));
  advance(0.6);
  const auto appeal = std::dynamic_pointer_cast<OMAppealViewController>(nav_->topViewController());
  ASSERT_TRUE(appeal);
  ASSERT_TRUE(appeal->message());
  EXPECT_TRUE(appeal->textView()->isFirstResponder());

  // Drops the calls made while opening, so that the checks below concern the appeal's own
  // requests.
  community_->service().clearCalls();
  driver_->tap(appeal->doneButton());
  advance(0.3);
  EXPECT_EQ(toastTexts().value(0), QStringLiteral("写下一个申诉的理由吧"));
  // The empty reason must be stopped on the client; a toast alone would not show that nothing was
  // sent.
  EXPECT_TRUE(callsTo("/api/v2/appeal/").empty());

  korrintest::KeyboardDriver keys(window_);
  ASSERT_TRUE(keys.type(QStringLiteral("我没有违规")));
  // Return ends the editing and adds no line break to the text, as the next two checks show.
  keys.pressReturn();
  EXPECT_EQ(appeal->textView()->text(), QStringLiteral("我没有违规"));
  EXPECT_FALSE(appeal->textView()->isFirstResponder());
  driver_->tap(appeal->doneButton());
  ASSERT_TRUE(settleUntil([&] { return toastTexts().contains(QStringLiteral("申诉成功,等待岛主回复哦")); }));
  advance(0.6);
  // A successful appeal leaves its page by itself; the extra time before this check lets the
  // transition end.
  EXPECT_NE(nav_->topViewController(), appeal);
  const auto sent = callsTo("/api/v2/appeal/")[0].body;
  EXPECT_EQ(sent.value("reason"), "我没有违规");
  EXPECT_EQ(sent.value("bird_id"), birdId);
  // Every pair of the query, each value a field of its own as written; the client's token over the link's.
  EXPECT_EQ(sent.value("accusation_id"), "12");
  EXPECT_EQ(sent.value("type"), "2");
  EXPECT_EQ(sent.value("note"), "a'b%26c");
  EXPECT_EQ(sent.value("access_token").toString(), KRUserInfo::shareInfo()->access_token());
  const auto row = KRStoreEngine::shareInstance()->selectOneModel<OMBird>(KRStoreCatalogue::birdById(ids[0]));
  // The stored row now holds 1 in msg_content_id, which marks the notice as appealed. The mark
  // lives in the database and not in the page, so it remains after the page is gone.
  EXPECT_EQ(row->msg_content_id().toInt(), 1);

  // The same link again answers with the alert instead of a screen.
  const auto before = nav_->viewControllers().size();
  Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("omeladao://appeal?bird_id=%1").arg(birdId)));
  advance(0.6);
  EXPECT_EQ(nav_->viewControllers().size(), before);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back()->message(), QStringLiteral("您已经申诉过了哦~"));
  // An alert belongs to the window and not to the page, so it is closed before the test ends.
  alerts.back()->dismissWithClickedButtonIndex(0);
}

// Runs the whole way between two users: the partner reports a tree, its author fetches the notice,
// opens its detail and follows the link to the appeal. The appeal must end up with both the local
// row id and the service's accusation id.
TEST_F(PersonalScreens, APartnersReportReachesTheAuthorAsANoticeWhoseLinkOpensTheAppeal) {
  signInCommunity();
  const qint64 tree = plantMine(QStringLiteral("被举报的一棵树"), 1700000000);
  community_->seedUser(couple_.femaleId, couple_.loversId, 2, QStringLiteral("青禾"), QStringLiteral("阿花"));
  const QString mine = KRUserInfo::shareInfo()->access_token();
  // The API takes the token from the shared user info, so the partner's token is put in for a
  // single call in order to report as the other user.
  KRUserInfo::shareInfo()->setAccess_token(standin_->issueTokens(couple_.femaleId).accessToken);
  const auto reported = call(OMHttpApi::apiReportResourceWithData(
      {{"accused_type", "1"}, {"accused_obj_id", QString::number(tree)}, {"reason", QStringLiteral("广告信息")}}));
  // Put back before the assert, because a failing ASSERT leaves the test at once and would keep
  // the partner's token in the shared user info.
  KRUserInfo::shareInfo()->setAccess_token(mine);
  ASSERT_EQ(reported->successes, 1);

  // The author's next fetch hands the notice over once; stored as the message centre stores it.
  const auto fetched = call(OMHttpApi::apiMessageWithData({}));
  ASSERT_EQ(fetched->successes, 1);
  const auto notices = fetched->data.toObject().value("notices").toArray();
  ASSERT_EQ(notices.size(), 1);
  const auto ids = storeMessages({notices[0].toObject()});
  // The service hands a notice over once, so the local copy is the only one the author has
  // afterwards.
  EXPECT_TRUE(call(OMHttpApi::apiMessageWithData({}))->data.toObject().value("notices").toArray().isEmpty());

  const auto centre = show(std::make_shared<OMNotificationCenterViewController>());
  ASSERT_EQ(centre->segmentedControl()->selectedSegmentIndex(), 2);
  centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath(0, 0));
  advance(0.6);
  const auto detail = std::dynamic_pointer_cast<OMMessageDetailViewController>(nav_->topViewController());
  ASSERT_TRUE(detail);
  std::shared_ptr<KRDrawItemURL> link;
  for (const auto& item : detail->layoutInfo()->items()) {
    if (auto url = std::dynamic_pointer_cast<KRDrawItemURL>(item)) link = url;
  }
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->url().startsWith("omeladao://appeal?accusation_id="));
  detail->didClickedItemURL(link);
  advance(0.6);
  const auto appeal = std::dynamic_pointer_cast<OMAppealViewController>(nav_->topViewController());
  ASSERT_TRUE(appeal);
  EXPECT_EQ(appeal->params().value("bird_id").toString(), QString::number(fnd::integerValueOf(ids[0])));
  // The report just made is the newest accusation, so the highest id is the one the link must
  // carry.
  const auto accusation = community_->database().queryOne("SELECT max(id) AS n FROM accusations");
  EXPECT_EQ(appeal->params().value("accusation_id").toString(), QString::number(accusation->value("n").toInteger()));
}

// Covers the input rules on their own first, then the screen each device gets. A title needs 6
// characters and a text at least 1; the limit of 10000 applies only when upperBound is set, while
// the title rule holds either way.
TEST_F(PersonalScreens, PlantingChecksItsInputInBothLayouts) {
  struct Case {
    int title;
    int text;
    bool upperBound;
    const char* toast;
  };
  const Case cases[] = {{5, 10, true, "标题至少6个字符"},   {6, 0, true, "至少输入点内容嘛"},
                        {6, 10001, true, "内容要保持在10000字以内哦"}, {6, 10000, true, nullptr},
                        {6, 10001, false, nullptr},                   {5, 10, false, "标题至少6个字符"}};
  for (const auto& c : cases) {
    // No value means the input is accepted, which value_or turns into an empty string so it can be
    // compared with the cases that expect no toast.
    const auto failure = OMCreateViewController::checkInput(QString(c.title, u'树'), QString(c.text, u'a'), c.upperBound);
    EXPECT_EQ(failure.value_or(QString()), c.toast ? QString::fromUtf8(c.toast) : QString()) << c.title << ' ' << c.text;
  }
  // An emoticon token counts with all its characters; deleting from the title takes whole characters.
  EXPECT_TRUE(OMCreateViewController::checkInput(QStringLiteral("[/微笑]"), QStringLiteral("x"), true));
  // The token "[/微笑]" is 5 characters long and so one short of a valid title; with the added "a"
  // it has 6 and passes.
  EXPECT_FALSE(OMCreateViewController::checkInput(QStringLiteral("[/微笑]a"), QStringLiteral("x"), true));
  // The emoji takes two UTF-16 units in a QString. Cutting a single unit would leave half a
  // character behind the "树", so both have to go.
  EXPECT_EQ(OMCreateViewController::withoutLastCharacter(QStringLiteral("树😀")), QStringLiteral("树"));
  EXPECT_EQ(OMCreateViewController::withoutLastCharacter(QString()), QString());

  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    // Set before planting is called, because the model decides which of the two screens is made.
    fnd::Device::setModelIdentifier(tablet ? QStringLiteral("iPad4,1") : QStringLiteral("iPhone7,2"));
    const auto root = show(std::make_shared<KRSecondViewController>());
    ASSERT_TRUE(OMCommunityScreens::planting(root, grove(), QJsonValue(groveId_)));
    advance(1.0);
    const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    ASSERT_TRUE(presented);
    const auto top = presented->topViewController();
    // The two casts are checked against each other, so each device must get its own class and not
    // the other's.
    EXPECT_EQ(std::dynamic_pointer_cast<OMCreateForiPadViewController>(top) != nullptr, tablet);
    EXPECT_EQ(std::dynamic_pointer_cast<OMCreateViewController>(top) != nullptr, !tablet);
    if (const auto phone = std::dynamic_pointer_cast<OMCreateViewController>(top)) {
      // The mode follows what is below the text: 0 with the keyboard, 1 with the emoticon panel, 3
      // once the hide button was pressed with the panel left open. The steps below walk through 0,
      // 1, 3 and back to 0.
      EXPECT_EQ(phone->mode(), 0);
      EXPECT_TRUE(phone->textField()->isFirstResponder());
      // A typed space is refused, pasted text keeps its spaces.
      EXPECT_FALSE(phone->shouldChangeCharactersInRange(*phone->textField(), {0, 0}, QStringLiteral(" ")));
      EXPECT_TRUE(phone->shouldChangeCharactersInRange(*phone->textField(), {0, 0}, QStringLiteral("a b")));
      phone->textField()->setText(QStringLiteral("短标题"));
      phone->textView()->setText(QStringLiteral("内容"));
      phone->commit();
      // Looks at the newest toast, since the list also keeps earlier ones.
      EXPECT_EQ(toastTexts().value(toastTexts().size() - 1), QStringLiteral("标题至少6个字符"));
      // The hide-keyboard button keeps an open panel up; pressing it again brings the keyboard back.
      phone->emotionPressed();
      EXPECT_EQ(phone->mode(), 1);
      EXPECT_EQ(phone->currentInputView(), phone->emotionView());
      phone->hiddenKeyBoardPressed();
      EXPECT_EQ(phone->mode(), 3);
      EXPECT_TRUE(phone->emotionView()->superview());
      EXPECT_TRUE(phone->controlBar()->selectGrove()->isSelected());
      phone->hiddenKeyBoardPressed();
      EXPECT_EQ(phone->mode(), 0);
      EXPECT_FALSE(phone->emotionView()->superview());
      const QImage shot = driver_->screenshot(QDir(sandboxRoot()).filePath("plant.png"));
      EXPECT_NE(pixel(shot, 10, 40), QColor(Qt::white));
    }
    // Taken away without animation before the next round, which shows a new root for the other
    // device.
    root->dismissViewControllerAnimated(false);
    advance(0.6);
  }
}

// Makes one of three uploads fail and commits twice. Nothing may be posted after the first attempt
// and the input must stay; the second attempt reuses the two finished uploads and sends only the
// missing one.
TEST_F(PersonalScreens, PlantingUploadsPhotosSideBySideAndRetriesOnlyTheFailedOne) {
  signInCommunity();
  // Saves small pictures to the photo library and looks them up again, since the planting screen
  // takes library assets and not bare images. The red part differs for each picture, 0, 40 and 80,
  // so no two are alike.
  auto photos = [&](int count) {
    KRPictureView::Assets out;
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    for (int i = 0; i < count; ++i) {
      QImage bitmap(40, 30, QImage::Format_RGB32);
      bitmap.fill(QColor(40 * i, 120, 90));
      std::shared_ptr<ui::Asset> saved;
      library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
        if (url) library->assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
      });
      // Saving and looking up answer through callbacks that write to a local variable, so the wait
      // has to end before the loop moves on and that variable goes away.
      EXPECT_TRUE(runUntil([&] { return saved != nullptr; }, 5));
      out.push_back(saved);
    }
    return out;
  };
  const auto root = show(std::make_shared<KRSecondViewController>());
  ASSERT_TRUE(OMCommunityScreens::planting(root, grove(), QJsonValue(groveId_)));
  advance(1.0);
  const auto screen = std::dynamic_pointer_cast<OMCreateViewController>(
      std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController())->topViewController());
  ASSERT_TRUE(screen);
  screen->textField()->setText(QStringLiteral("林中第一棵新树"));
  screen->textView()->setText(QStringLiteral("三张照片"));
  screen->setPictureViewAsset(photos(3));
  // The tree changes its type as soon as pictures are set, before anything is uploaded; the
  // database row is checked for the same value at the end.
  EXPECT_EQ(screen->tree()->resource_type().toInt(), 2);
  EXPECT_EQ(screen->imageResources().size(), 3u);
  // Each photo has a copy of its own.
  EXPECT_NE(screen->imageResources()[0]->localPath(), screen->imageResources()[1]->localPath());

  store_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 500));
  screen->commit();
  // All three attempts are recorded, the failed one included, so the other uploads are not given
  // up when one fails.
  ASSERT_TRUE(settleUntil([&] { return uploads().size() == 3; }));
  // The post would follow the last upload's answer, so some more time passes before its absence is
  // checked.
  runUntil([] { return false; }, 0.5);
  advance(1.0);
  EXPECT_TRUE(callsTo("/api/v3/post/").empty());
  const auto shown = KRToast::current();
  EXPECT_TRUE(!shown || shown->kind != KRToast::Kind::Progress);
  EXPECT_EQ(screen->textField()->text(), QStringLiteral("林中第一棵新树"));
  EXPECT_EQ(screen->textView()->text(), QStringLiteral("三张照片"));
  // Counts the pictures that already have a stored path. Those are the two finished uploads, which
  // the retry can skip.
  int withPath = 0;
  for (const auto& image : screen->tree()->resource()) withPath += image->path().toString().isEmpty() ? 0 : 1;
  EXPECT_EQ(withPath, 2);

  // Counts the refreshes of the grove that a successful planting announces. The observer refers to
  // this local variable and is removed once the wait is over.
  int refreshed = 0;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kOMRefreshGroveNotification, [&](const fnd::Notification&) { ++refreshed; });
  screen->commit();
  ASSERT_TRUE(settleUntil([&] { return !callsTo("/api/v3/post/").empty() && refreshed > 0; }));
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  // Three attempts from the first commit and one from the second; uploading everything again would
  // give 6.
  EXPECT_EQ(uploads().size(), 4u);
  const auto posted = callsTo("/api/v3/post/")[0].body;
  EXPECT_EQ(posted.value("title"), "林中第一棵新树");
  EXPECT_EQ(posted.value("owner_block_id").toVariant().toLongLong(), groveId_);
  // The paths travel as JSON text inside one form field, so the field is parsed before its entries
  // are counted.
  const auto paths = QJsonDocument::fromJson(posted.value("image_paths").toString().toUtf8()).array();
  ASSERT_EQ(paths.size(), 3);
  for (const auto& path : paths) EXPECT_TRUE(path.toString().startsWith("image_")) << path.toString().toStdString();
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("发送成功")));
  EXPECT_TRUE(events_.contains(QStringLiteral("4_omela_plant_tree_ok|%1").arg(groveId_)));
  EXPECT_FALSE(root->presentedViewController());
  const auto row = community_->database().queryOne("SELECT resource_type FROM trees WHERE title = ?",
                                                   {QStringLiteral("林中第一棵新树")});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value("resource_type").toInteger(), 2);
}

// The tablet has its own screen class, so its way from input to post is checked separately: one
// request, the right grove, and the type 0 of a tree without pictures.
TEST_F(PersonalScreens, ATabletPlantsTextWithoutTheNicknameGateIntoItsGrove) {
  signInCommunity();
  // The screen's class is chosen when planting is called, so the model has to be changed before
  // that.
  fnd::Device::setModelIdentifier(QStringLiteral("iPad4,1"));
  const auto root = show(std::make_shared<KRSecondViewController>());
  ASSERT_TRUE(OMCommunityScreens::planting(root, grove(), QJsonValue(groveId_)));
  advance(1.0);
  const auto tablet = std::dynamic_pointer_cast<OMCreateForiPadViewController>(
      std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController())->topViewController());
  ASSERT_TRUE(tablet);
  EXPECT_EQ(tablet->title(), QStringLiteral("种颗树"));
  EXPECT_TRUE(tablet->textField()->isFirstResponder());
  tablet->textField()->setText(QStringLiteral("平板上种的树"));
  tablet->textView()->setText(QStringLiteral("只有文字"));
  tablet->commit();
  ASSERT_TRUE(settleUntil([&] { return toastTexts().contains(QStringLiteral("发送成功")); }));
  const auto posted = callsTo("/api/v3/post/");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body.value("owner_block_id").toVariant().toLongLong(), groveId_);
  EXPECT_EQ(posted[0].body.value("post_resource_type").toInt(), 0);
  EXPECT_FALSE(root->presentedViewController());
}

// The sheet's two actions are tried one after the other on the same row: copying the title leaves
// the tree alone, pulling it up removes it from the list and marks it at the service.
TEST_F(PersonalScreens, ALongPressOnMyTreeOffersCopyAndPullUp) {
  signInCommunity();
  plantMine(QStringLiteral("长按的一棵树"), 1700000000);
  const auto screen = show(std::make_shared<OMMyTreesViewController>());
  ASSERT_TRUE(settleUntil([&] { return screen->treeModels().size() == 1; }));
  const auto cell = std::dynamic_pointer_cast<KRModelCell>(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
  ASSERT_TRUE(cell);
  // Opens the sheet, checks its buttons and presses one. Expecting exactly one sheet also shows
  // that the one from the press before is gone.
  const auto press = [&](int index) {
    EXPECT_TRUE(screen->tableViewCellLongPressed(cell));
    const auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(0), QStringLiteral("复制标题"));
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(1), QStringLiteral("拔树"));
    EXPECT_EQ(sheets[0]->cancelButtonIndex(), 2);
    sheets[0]->dismissWithClickedButtonIndex(index);
    advance(0.5);
  };
  press(0);
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("长按的一棵树"));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("文字已复制")));
  press(1);
  ASSERT_TRUE(settleUntil([&] { return toastTexts().contains(QStringLiteral("拔除成功")); }));
  EXPECT_TRUE(screen->treeModels().empty());
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
  // Pulling up sets a flag and keeps the row, so the test reads the flag instead of expecting the
  // row to be missing.
  EXPECT_EQ(community_->database().queryOne("SELECT deleted FROM trees WHERE title = ?", {QStringLiteral("长按的一棵树")})
                ->value("deleted")
                .toInteger(),
            1);
}

// Goes through the profile in the order a new user does: without a nickname the guarded row only
// warns, entering one creates the user, and then an avatar can be set. The last part makes an
// avatar upload fail and expects the old picture back.
TEST_F(PersonalScreens, TheProfileSetsTheNicknameAndTheAvatarAndGuardsItsRows) {
  const auto profile = show(std::make_shared<OMProfileViewController>());
  advance(0.6);
  // Takes the section first and the row second, the reverse of IndexPath's own order.
  const auto detail = [&](int section, int row) {
    return profile->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, section))->detailTextLabel()->text();
  };
  EXPECT_EQ(detail(0, 0), QStringLiteral("前缀·后缀"));
  profile->didSelectRowAtIndexPath(*profile->tableView(), ui::IndexPath(1, 1));
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back()->message(), QStringLiteral("请先完善昵称哦"));
  alerts.back()->dismissWithClickedButtonIndex(0);
  // The warning takes the place of the page, so the stack still holds the profile alone.
  EXPECT_EQ(nav_->viewControllers().size(), 1u);

  // Without a user the nickname creates one.
  profile->didSelectRowAtIndexPath(*profile->tableView(), ui::IndexPath(0, 0));
  advance(0.5);
  // The dialog is a view and not a controller on the stack, so it is looked up by type among the
  // shown views.
  const auto dialog = std::dynamic_pointer_cast<OMAlertTextFieldView>(
      driver_->findView([](const ui::View& v) { return dynamic_cast<const OMAlertTextFieldView*>(&v) != nullptr; }));
  ASSERT_TRUE(dialog);
  // The spaces around the prefix are there to be trimmed; the request below must carry the bare
  // "青禾".
  dialog->prefixNameField()->setText(QStringLiteral(" 青禾 "));
  dialog->suffixNameField()->setText(QStringLiteral("阿树"));
  driver_->tap(dialog->doneButton());
  ASSERT_TRUE(settleUntil([&] { return OMUserInfo::shareInfo()->isValidity(); }));
  const auto created = callsTo("/api/v3/user/");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].method, "POST");
  EXPECT_EQ(created[0].body.value("lover_mark_prefix"), "青禾");
  // A POST without an id is what makes this a creation; the avatar change further down goes by PUT
  // to the path of the existing user.
  EXPECT_FALSE(created[0].body.contains("id"));
  EXPECT_EQ(detail(0, 0), OMUserInfo::shareInfo()->fullUsername());

  // The avatar: shown at once, uploaded as a 300-point square to the community bucket, then set on the user.
  int mainRefreshes = 0;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kOMRefreshMainNotification, [&](const fnd::Notification& n) {
        // Other refreshes use the same notification name, so only those of this type are counted.
        if (NSNotification_KRNotification::type(n) == 9) ++mainRefreshes;
      });
  QImage bitmap(80, 80, QImage::Format_RGB32);
  bitmap.fill(QColor(200, 30, 30));
  const auto picture = ui::Image::make(bitmap);
  profile->updateHeadView(picture);
  // This is the picture shown straight from memory. It is kept so that the test can tell later
  // when the stored avatar has taken its place.
  const auto shown = profile->headView()->image();
  const qint64 id = fnd::integerValueOf(OMUserInfo::shareInfo()->user()->id());
  const QString path = QStringLiteral("/api/v3/user/%1/").arg(id);
  ASSERT_TRUE(settleUntil([&] { return !callsTo(path).empty() && mainRefreshes > 0; }));
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  const auto put = callsTo(path)[0];
  EXPECT_EQ(put.method, "PUT");
  const QString key = put.body.value("avatar_path").toString();
  EXPECT_TRUE(key.startsWith("avatar_"));
  // The source is 80 by 80, so a width of 300 shows that the picture was scaled before the upload
  // and that the reported size is the scaled one.
  EXPECT_EQ(put.body.value("avatar_width"), "300");
  EXPECT_TRUE(store_->hasObject(standin::CloudStore::kCommunityBucket, key));
  EXPECT_EQ(OMUserInfo::shareInfo()->user()->avatar().toObject().value("path").toString(), key);
  // The picture sits in its row on screen, through every reload of the list (each answer reloads it).
  for (int reload = 0; reload < 3; ++reload) {
    profile->refreshView();
    advance(0.5);
    const auto row = profile->tableView()->cellForRowAtIndexPath(ui::IndexPath(1, 0));
    ASSERT_TRUE(row);
    // The head view is one view that moves from cell to cell on a reload. Being named as accessory
    // is not enough, so its superview and window are checked as well.
    EXPECT_EQ(row->accessoryView(), profile->headView()) << reload;
    EXPECT_EQ(profile->headView()->superview().get(), row.get()) << reload;
    EXPECT_TRUE(profile->headView()->window()) << reload;
  }

  // A failed upload puts the old picture back. The stored avatar is loaded into the row first, so that load
  // cannot land over the restored picture.
  ASSERT_TRUE(settleUntil([&] { return profile->headView()->image() != shown; }));
  const auto before = profile->headView()->image();
  store_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 500));
  profile->updateHeadView(picture);
  // The new picture shows before the upload has an answer; without this check, a picture that
  // never changed would pass the test too.
  EXPECT_NE(profile->headView()->image(), before);
  runUntil([&] { return profile->headView()->image() == before; }, 10);
  EXPECT_EQ(profile->headView()->image(), before);
}

// Counts from an earlier answer must not stay when a later one brings none. One planted tree makes
// the first count visibly "1", so that its disappearance can be seen.
TEST_F(PersonalScreens, AProfileReplyWithoutCountsBlanksTheCountsShownBefore) {
  signInCommunity();
  plantMine(QStringLiteral("一棵"), 1000);
  const auto profile = show(std::make_shared<OMProfileViewController>());
  // A missing cell gives a text of its own, because an empty string would look like the blank
  // count this test expects.
  const auto count = [&](int row) {
    const auto cell = profile->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, 1));
    return cell ? cell->detailTextLabel()->text() : QStringLiteral("(no row)");
  };
  ASSERT_TRUE(settleUntil([&] { return count(1) == QStringLiteral("1"); }));
  ASSERT_TRUE(OMUserInfo::shareInfo()->stats());

  // Switches the setting back in its destructor, so it is undone even when an ASSERT leaves the
  // test early.
  struct LeftOut {
    standin::CommunityService* service;
    ~LeftOut() { service->setProfileStatsLeftOut(false); }
  } leftOut{community_};
  community_->setProfileStatsLeftOut(true);
  // Back on screen from a page above it, the profile is fetched again.
  nav_->pushViewController(std::make_shared<ui::ViewController>(), false);
  advance(0.5);
  nav_->popViewControllerAnimated(false);
  ASSERT_TRUE(settleUntil([&] { return !OMUserInfo::shareInfo()->stats(); }));
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(count(row), QString()) << "row " << row;
  }
  // Only the counts go; the user from the same answer is kept.
  EXPECT_EQ(fnd::integerValueOf(OMUserInfo::shareInfo()->user()->id()), userId_);
}

// Pages by id, then pulls up a tree while a refresh moves the rows. After it the list holds the
// new tree and the trees 24 down to 6, which is 20; without tree 22 there remain 19. Removing by
// the old row number 2 would have taken tree 23 instead.
TEST_F(PersonalScreens, MyTreesPageByIdAndAPullUpRemovesTheRightTreeEvenAfterARefresh) {
  signInCommunity();
  std::vector<qint64> ids;
  // The trees are inserted in rising order, so a higher index means a higher id and a later time.
  for (int i = 0; i < 25; ++i) ids.push_back(plantMine(QStringLiteral("我种的第%1棵树").arg(i), 1700000000 + i));
  const auto screen = show(std::make_shared<OMMyTreesViewController>());
  ASSERT_TRUE(settleUntil([&] { return screen->treeModels().size() == 20; }));
  EXPECT_EQ(screen->headerLabel()->text(), QStringLiteral("你还没有种树哦,赶紧去种下属于你们的小树吧~"));
  screen->insertAtBottom();
  ASSERT_TRUE(settleUntil([&] { return screen->treeModels().size() == 25; }));
  const auto pages = callsTo("/api/v3/post/");
  // The first page holds the trees 24 down to 5, so the next one asks for ids below that of tree 5
  // and gets the remaining five.
  EXPECT_EQ(pages.back().query.value("id_lt").toString(), QString::number(ids[5]));
  EXPECT_EQ(pages.back().query.value("limit").toString(), "20");

  // The tree at row 2 is pulled up while a refresh brings a newer tree to the top.
  const qint64 doomed = ids[22];
  // Holds back the answer to the pull-up, so that the refresh started after it can arrive first.
  community_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v3/post/%1/").arg(doomed), 1.0));
  screen->deleteTree(QJsonValue(doomed));
  plantMine(QStringLiteral("刚种的树"), 1800000000);
  screen->fetchNewData();
  ASSERT_TRUE(settleUntil([&] { return toastTexts().contains(QStringLiteral("拔除成功")); }));
  QStringList shown;
  for (const auto& card : screen->treeModels()) shown << std::dynamic_pointer_cast<OMRestTree>(card->model())->title().toString();
  EXPECT_EQ(shown.size(), 19);
  EXPECT_EQ(shown.value(0), QStringLiteral("刚种的树"));
  EXPECT_FALSE(shown.contains(QStringLiteral("我种的第22棵树")));
  EXPECT_TRUE(shown.contains(QStringLiteral("我种的第21棵树")));
  // The cache is written in the background, so reading it without this wait could find the state
  // before the removal.
  OMListSupport::waitForCacheWrites();
  const auto cached = OMCacheManager::shareManager()->readFromCacheWithType(
      OMCacheManager::OMCacheTypeMyTree, QJsonObject{{"id", userId_}});
  ASSERT_TRUE(cached);
  // The pulled-up tree must leave the cache file too, or it would be back when the list is next
  // shown from it.
  for (const auto& entry : *cached) EXPECT_NE(entry.toObject().value("id").toInteger(), doomed);

  // A reply that is no list keeps what is shown.
  community_->service().injectFault(standin::Fault::retWithNullData(QStringLiteral("/api/v3/post/"), 1, "busy"));
  screen->fetchNewData();
  // The list is expected not to change, so there is no condition to wait for and the full time is
  // spent.
  runUntil([] { return false; }, 1.0);
  EXPECT_EQ(screen->treeModels().size(), 19u);

  // A tap opens the tree as mine.
  const auto second = std::dynamic_pointer_cast<OMRestTree>(screen->treeModels()[1]->model());
  tapRow(screen->tableView(), 1);
  const auto tree = top<OMTreeViewController>();
  ASSERT_TRUE(tree);
  EXPECT_EQ(fnd::integerValueOf(tree->tree_id()), fnd::integerValueOf(second->id()));
  EXPECT_EQ(tree->source(), "mine");
  EXPECT_EQ(tree->cindex(), 1);
}

// Checks paging by time when many entries share one second. There are ten buds and one sub-bud;
// the first page of 10 takes the sub-bud, the bud at 1700000100 and eight of the nine at
// 1700000050.
TEST_F(PersonalScreens, MyBudsPageIncludingTheBoundarySecondAndOpenTheBudTheyBelongTo) {
  signInCommunity();
  const qint64 tree = plantMine(QStringLiteral("有很多芽的树"), 1700000000);
  std::vector<qint64> buds;
  for (int i = 0; i < 10; ++i) {
    // Nine buds share one second: a strict cursor would lose the one after the first page.
    buds.push_back(community_->database().insert(
        "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, ?, ?, ?, ?)",
        {tree, userId_, QStringLiteral("芽%1").arg(i), i + 1, i == 0 ? 1700000100 : 1700000050}));
  }
  // The sub-bud is the newest entry and so becomes row 0, and it belongs to buds[3], which the
  // last part expects to open.
  community_->database().insert(
      "INSERT INTO subbuds(comment_id, user_id, content, to_sub_comment_id, create_timestamp) VALUES(?, ?, ?, 0, ?)",
      {buds[3], userId_, QStringLiteral("小芽"), 1700000200});
  const auto screen = show(std::make_shared<OMOurMyBudViewController>());
  ASSERT_TRUE(settleUntil([&] { return screen->budModels().size() == 10; }));
  screen->insertAtBottom();
  ASSERT_TRUE(settleUntil([&] { return screen->budModels().size() == 11; }));
  const auto pages = callsTo("/api/v3/all_comment/");
  // One more than the last time shown: "below 1700000051" asks for the second 1700000050 again,
  // which brings the ninth bud. The eight that are already shown must not be added twice, hence 11
  // rows.
  EXPECT_EQ(pages[1].query.value("create_timestamp_lt").toString(), "1700000051");
  // Nothing new on the next drag: one inclusive ask, then one strict.
  community_->service().clearCalls();
  screen->insertAtBottom();
  // The strict ask follows the inclusive one's answer, which a loaded machine may take a while to give; a third
  // ask would come as soon after.
  runUntil([&] { return callsTo("/api/v3/all_comment/").size() >= 2; }, 30);
  runUntil([] { return false; }, 0.5);
  const auto again = callsTo("/api/v3/all_comment/");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].query.value("create_timestamp_lt").toString(), "1700000051");
  // The inclusive ask brought nothing new, so the next one leaves that second behind; otherwise
  // the list could never get past it.
  EXPECT_EQ(again[1].query.value("create_timestamp_lt").toString(), "1700000050");
  EXPECT_EQ(screen->budModels().size(), 11u);

  EXPECT_EQ(screen->headerLabel()->text(), QStringLiteral("你还没有发芽哦,赶紧去发个芽吧~"));

  // The sub-bud (newest) opens the bud it was written in, a bud itself; each shows once fetched.
  for (const auto& [row, budId] : {std::pair{0, buds[3]}, std::pair{1, buds[0]}}) {
    // Row 0 is the sub-bud and row 1 the bud at 1700000100; both must lead to a bud page, the
    // first by way of the bud that holds it.
    SCOPED_TRACE(row);
    tapRow(screen->tableView(), row);
    const auto bud = top<OMBudViewController>();
    ASSERT_TRUE(bud);
    EXPECT_EQ(fnd::integerValueOf(bud->bud_id()), budId);
    EXPECT_EQ(bud->fromMessageType(), 0);
    ASSERT_TRUE(settleUntil([&] { return bud->budInfo() != nullptr; }));
    EXPECT_EQ(fnd::integerValueOf(bud->bud()->id()), budId);
    back();
  }
}

// Favourites page by time and id together. Of the 12, the first page takes 11 down to 2, and the
// next asks for times up to 1700000002 with a lower id, which brings the remaining two.
TEST_F(PersonalScreens, FavouritesPageByTimeAndIdAndALongPressCopiesTheTitle) {
  signInCommunity();
  for (int i = 0; i < 12; ++i) {
    const qint64 id = plant(QStringLiteral("收藏的第%1棵树").arg(i), 1700000000 + i);
    community_->database().insert("INSERT INTO collections(user_id, post_id, create_timestamp) VALUES(?, ?, ?)",
                                  {userId_, id, 1700000000 + i});
  }
  // Newer than the favourites, so it would be at the top if the list did not keep to collected
  // trees.
  plant(QStringLiteral("没有收藏的树"), 1700000100);
  const auto screen = show(std::make_shared<OMFavoriteTreesViewController>());
  ASSERT_TRUE(settleUntil([&] { return screen->collectionTreeModels().size() == 10; }));
  screen->insertAtBottom();
  ASSERT_TRUE(settleUntil([&] { return screen->collectionTreeModels().size() == 12; }));
  const auto page = callsTo("/api/v3/post/").back().query;
  EXPECT_EQ(page.value("only_collection").toString(), "1");
  EXPECT_EQ(page.value("create_timestamp_lte").toString(), "1700000002");
  EXPECT_FALSE(page.value("id_lt").toString().isEmpty());
  // Favourites may be trees of other users, so the request must not be limited to one owner.
  EXPECT_FALSE(page.contains("owner_user_id"));

  const auto cell = std::dynamic_pointer_cast<KRModelCell>(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 0)));
  ASSERT_TRUE(cell);
  // Copies at once, with no sheet in between, unlike the list of own trees.
  EXPECT_TRUE(screen->tableViewCellLongPressed(cell));
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("收藏的第11棵树"));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("标题已复制")));
  tapRow(screen->tableView(), 0);
  const auto tree = top<OMTreeViewController>();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->source(), "collection");
  ASSERT_TRUE(settleUntil([&] { return tree->tree() != nullptr; }));
  EXPECT_EQ(tree->tree()->title().toString(), QStringLiteral("收藏的第11棵树"));
}

// A reply without its list is a failure, not an empty list: the rows and the cache file stay. An empty list still
// empties both.
TEST_F(PersonalScreens, AReplyWithoutItsListKeepsRowsAndFileAndAnEmptyListEmptiesBoth) {
  signInCommunity();
  const qint64 tree = plantMine(QStringLiteral("我的一棵树"), 1700000000);
  community_->database().insert(
      "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, ?, '我的芽', 1, 1700000100)",
      {tree, userId_});
  community_->database().insert(
      "INSERT INTO collections(user_id, post_id, create_timestamp) VALUES(?, ?, 1700000000)", {userId_, tree});
  // Pairs a screen with its cache type and request path, so that one loop can check the three
  // lists alike. The array keeps the screens alive for the second loop, after others were shown
  // over them.
  struct List {
    const char* name;
    std::shared_ptr<OMMyListViewController> screen;
    int cache;
    QString path;
  };
  const List lists[] = {
      {"my trees", std::make_shared<OMMyTreesViewController>(), OMCacheManager::OMCacheTypeMyTree, "/api/v3/post/"},
      {"my buds", std::make_shared<OMOurMyBudViewController>(), OMCacheManager::OMCacheTypeMyBud,
       "/api/v3/all_comment/"},
      {"favourites", std::make_shared<OMFavoriteTreesViewController>(), OMCacheManager::OMCacheTypeFavoriteTree,
       "/api/v3/post/"},
  };
  // Waits for pending writes before it counts. A missing cache counts as 0, the same as an empty
  // one.
  const auto cached = [&](const List& list) {
    OMListSupport::waitForCacheWrites();
    return OMCacheManager::shareManager()->readFromCacheWithType(list.cache, QJsonObject{{"id", userId_}})
        .value_or(QJsonArray())
        .size();
  };
  for (const List& list : lists) {
    SCOPED_TRACE(list.name);
    show(list.screen);
    ASSERT_TRUE(settleUntil([&] { return list.screen->cards().size() == 1; }));
    ASSERT_EQ(cached(list), 1);
    // ret 0 and no data at all.
    community_->service().clearCalls();
    community_->service().injectFault(standin::Fault::httpStatus(list.path, 200, 0));
    list.screen->fetchNewData();
    ASSERT_TRUE(settleUntil([&] { return !callsTo(list.path).empty(); }));
    // The request is recorded before its answer is handled, so this wait gives a wrongly emptied
    // list the time to appear.
    runUntil([] { return false; }, 1.0);
    EXPECT_EQ(list.screen->cards().size(), 1u);
    EXPECT_EQ(cached(list), 1);
    // Trees and favourites use the same path, so a fault left in place could hit the other list.
    community_->service().clearFaults();
  }
  // Deletes what refers to a tree before the trees themselves.
  community_->database().exec("DELETE FROM collections; DELETE FROM subbuds; DELETE FROM buds; DELETE FROM trees;");
  for (const List& list : lists) {
    SCOPED_TRACE(list.name);
    // Now the service answers with real, empty lists, which have to clear the rows and the cache
    // of each screen.
    list.screen->fetchNewData();
    EXPECT_TRUE(settleUntil([&] { return list.screen->cards().empty(); }));
    EXPECT_EQ(cached(list), 0);
  }
}

// The tab root's message button keeps its badge whole on the screen for one, two and three digits: its red pill is
// drawn as wide as it is made, and clear of the screen's right edge.
TEST_F(PersonalScreens, TheTabRootsMessageBadgeIsDrawnWholeInsideTheScreen) {
  KRStoreEngine::shareInstance()->deleteModel<OMBird>();
  OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(QJsonObject{{"id", seedCommunityUser()}}));
  const auto root = show(std::make_shared<OMMainViewController>());
  const auto button = std::dynamic_pointer_cast<KRTipsButton>(root->messageItem()->customView());
  ASSERT_TRUE(button);
  // Lives outside the loop because messages add up: the rounds store 2, then 40, then 81 more to
  // reach 2, 42 and 123.
  int stored = 0;
  for (const int wanted : {2, 42, 123}) {
    SCOPED_TRACE(wanted);
    // Unread messages in the store make the count, as the message centre's fetch leaves them.
    std::vector<QJsonObject> more;
    for (; stored < wanted; ++stored) more.push_back(reply(2, 1700000000 + stored, 31, 60000 + stored));
    storeMessages(more);
    // Storing messages does not redraw the button; this notification makes the root count again.
    fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
        kOMRefreshMainNotification, KRRefreshOperationReload, KRRefreshTypeMessages, {}));
    advance(0.1);
    const auto& badge = button->tipsLabel();
    ASSERT_FALSE(badge->isHidden());
    ASSERT_EQ(badge->text(), QString::number(wanted));

    // The red columns of the bar's right end.
    const QImage shot = driver_->screenshot();
    const double s = shot.width() / 375.0;
    // Gives the first and last pixel column of the badge, with a negative first when none is
    // found. Both count as part of it, hence the + 1 below: at scale 2, columns 700 to 735 are 36
    // pixels or 18 points.
    const auto [first, last] = korrintest::barBadgeColumns(shot, s);
    ASSERT_GE(first, 0) << "no badge drawn";
    // Keeps about 2 points free at the right: in a shot 750 pixels wide the last red column must
    // lie before 746. A badge cut off by the edge would reach the last column.
    EXPECT_LT(last, shot.width() - int(2 * s)) << "the badge runs to the screen's edge";
    EXPECT_NEAR((last - first + 1) / s, badge->frame().width(), 1.5);
  }
  // The button still opens the notification centre.
  driver_->tap(button);
  EXPECT_TRUE(top<OMNotificationCenterViewController>());
}

}  // namespace
