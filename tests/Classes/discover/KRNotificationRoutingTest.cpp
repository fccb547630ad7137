// Every payload kind to its screen, counter and refresh, in each application state.

#include "DiscoverFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"

namespace {

enum class State { Active, Background, ColdStart, Locked };

// The screen the user looks at when the payload comes.
struct Top {
  enum class Kind { Tab, NoteDetail, Chat, WebPage, Tree };
  Kind kind = Kind::Tab;
  QString value;  // the page's address, the tree's id
};
using Kind = Top::Kind;

struct Case {
  const char* name;
  State state;
  QVariantMap payload;
  Top top;
  QStringList expected;
};

class KRNotificationRoutingTest : public DiscoverFixture {
 protected:
  void SetUp() override {
    DiscoverFixture::SetUp();
    for (const int id : {12, 13}) {
      auto favorite = std::make_shared<KRFavorite>();
      favorite->setId(id);
      favorite->setDesc(QStringLiteral("在一起%1天").arg(id));
      ASSERT_TRUE(store()->insertModel(favorite));
    }
  }

  void show(const Top& top) {
    switch (top.kind) {
      case Kind::Tab:
        return;
      case Kind::NoteDetail:
        return showPage(KRNoteDetailViewController::initWithNoteId(QJsonValue(3)));
      case Kind::Chat:
        return showChat();
      case Kind::WebPage:
        return showPage(std::make_shared<KRWebViewController>(top.value));
      case Kind::Tree: {
        auto tree = std::make_shared<OMTreeViewController>();
        tree->setTree_id(QJsonValue(top.value.toLongLong()));
        return showPage(tree);
      }
    }
  }

  // Routes as the application delegate would in that state, lets delayed work and fetches finish, and answers
  // what happened, then what came on screen, the alert sounds last.
  QStringList route(State state, const QVariantMap& payload) {
    auto app = fnd::Application::sharedApplication();
    switch (state) {
      case State::Active:
        center_->handleRemoteNotification(payload);
        break;
      case State::Background:
        app->enterBackground();
        center_->handleRemoteNotification(payload);
        break;
      case State::ColdStart:
        // Launched from the notification: not active yet when the payload is handed over.
        app->resignActive();
        center_->handleRemoteNotification(payload);
        break;
      case State::Locked: {
        // The unlock screen over everything: the payload waits for its dismissal, as the delegate posts it.
        app->enterBackground();
        const auto lock = KRNavManager::shareInstance()->createNavControllerWithRootController(
            std::make_shared<KRPasscodeViewController>(KRPasscodeActionUnlock));
        menu_->presentViewController(lock, false);
        advance(0.5);
        center_->handleRemoteNotification(payload);
        advance(1);
        EXPECT_TRUE(events_.isEmpty()) << "routed under the lock";
        app->becomeActive();
        lock->dismissViewControllerAnimated(false);
        advance(0.5);
        fnd::NotificationCenter::defaultCenter().post(
            fnd::Notification(kKRPasscodeDismissNotification, nullptr, payload));
        break;
      }
    }
    advance(2);
    EXPECT_TRUE(runUntil([&] { return !center_->isFetchingKRMessages(); }));
    QStringList out = events_ + shown();
    for (const int sound : fnd::SystemSound::playedSounds()) {
      out << (sound == 4095 ? QStringLiteral("sound") : QString::number(sound));
    }
    return out;
  }

  void fresh() {
    clearScreen();
    KRMessageCenter::resetSharedCenterForTests();
    center_ = KRMessageCenter::shareCenter();
    fnd::Application::sharedApplication()->resetForTests();
    fnd::SystemSound::resetForTests();
    events_.clear();
  }
};

QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> pairs) {
  QVariantMap m;
  for (const auto& [k, v] : pairs) {
    m.insert(k, v);
  }
  return m;
}

}  // namespace

TEST_F(KRNotificationRoutingTest, EachKindReachesItsScreenInEachState) {
  const QVariantMap note = map({{"t", 1}, {"id", 11}});
  const QVariantMap comment = map({{"t", 2}, {"id", 7}, {"nid", 3}});
  const QVariantMap notice = map({{"t", 10}, {"c", "今晚维护"}, {"url", "http://x.korrin.test/a"}});
  const Case cases[] = {
      {"note, active", State::Active, note, {}, {"label:note", "post:feed:5:6", "sound"}},
      {"note, background", State::Background, note, {}, {"label:note", "post:feed:4:6"}},
      {"note, locked", State::Locked, note, {}, {"label:note", "post:feed:5:6", "sound"}},
      {"note as text id", State::Active, map({{"t", "1"}, {"id", "11"}}), {}, {"label:note", "post:feed:5:6", "sound"}},
      {"comment, active", State::Active, comment, {}, {"label:comment", "post:feed:4:7", "sound"}},
      {"comment, active on its note",
       State::Active,
       comment,
       {Kind::NoteDetail, {}},
       {"label:comment", "post:detail:4:-", "post:feed:4:7"}},
      {"comment, background", State::Background, comment, {}, {"label:comment", "post:feed:4:7", "detail:3"}},
      {"comment, cold start", State::ColdStart, comment, {}, {"label:comment", "post:feed:4:7", "detail:3"}},
      {"comment, background on a note",
       State::Background,
       comment,
       {Kind::NoteDetail, {}},
       {"label:comment", "post:detail:4:-"}},
      {"favourite, active", State::Active, map({{"t", 3}}), {}, {"label:favorite", "post:feed:5:6", "sound"}},
      {"favourite, background", State::Background, map({{"t", 3}}), {}, {"label:favorite", "post:feed:4:6"}},
      {"birthday", State::Active, map({{"t", 4}}), {}, {"label:birthday"}},
      {"anniversary, active",
       State::Active,
       map({{"t", 5}, {"id", 12}, {"c", "纪念日"}}),
       {},
       {"label:anniversary", "post:feed:5:11", "sound"}},
      {"anniversary, background",
       State::Background,
       map({{"t", 5}, {"id", 13}, {"c", "纪念日"}}),
       {},
       {"label:anniversary", "post:feed:5:11"}},
      {"anniversary not stored",
       State::Active,
       map({{"t", 5}, {"id", 99}, {"c", "纪念日"}}),
       {},
       {"label:anniversary"}},
      {"composer, active", State::Active, map({{"t", 6}, {"c", "写点什么"}}), {}, {}},
      {"composer, background", State::Background, map({{"t", 6}, {"c", "写点什么"}}), {}, {"composer:写点什么"}},
      {"composer without text, cold start", State::ColdStart, map({{"t", 6}}), {}, {"composer:"}},
      {"companion, active", State::Active, map({{"t", 7}}), {}, {"companion"}},
      {"mall, background", State::Background, map({{"t", "8"}}), {}, {"mall"}},
      {"chat, active", State::Active, map({{"t", 9}}), {}, {}},
      {"chat, background", State::Background, map({{"t", 9}}), {}, {"chat"}},
      {"chat, cold start", State::ColdStart, map({{"t", 9}}), {}, {"chat"}},
      {"chat, locked", State::Locked, map({{"t", 9}}), {}, {"chat"}},
      {"chat already on top", State::Background, map({{"t", 9}}), {Kind::Chat, {}}, {}},
      {"notice, active", State::Active, notice, {}, {"label:notice", "notice:今晚维护:link"}},
      {"notice, background", State::Background, notice, {}, {"label:notice", "open:http://x.korrin.test/a"}},
      {"notice without link",
       State::Active,
       map({{"t", 10}, {"c", "你好"}}),
       {},
       {"label:notice", "notice:你好:plain"}},
      {"notice with empty text", State::Active, map({{"t", 10}, {"c", ""}}), {}, {"label:notice"}},
      {"notice already shown",
       State::Background,
       notice,
       {Kind::WebPage, "http://x.korrin.test/a?page=2"},
       {"label:notice"}},
      {"notice of another post",
       State::Background,
       map({{"t", 10}, {"url", "http://x.korrin.test/t?post_id=123"}}),
       {Kind::Tree, "12"},
       {"label:notice", "open:http://x.korrin.test/t?post_id=123"}},
      {"notice of the shown post",
       State::Background,
       map({{"t", 10}, {"url", "http://x.korrin.test/t?post_id=12"}}),
       {Kind::Tree, "12"},
       {"label:notice"}},
      {"community, active", State::Active, map({{"t", 31}}), {}, {"label:omela", "sound"}},
      {"community, background", State::Background, map({{"t", 33}}), {}, {"label:omela"}},
      // Outside input of the wrong shape routes nowhere.
      {"id that is SQL", State::Active, map({{"t", 1}, {"id", "11 or 1=1"}}), {}, {}},
      {"id that is a path", State::Background, map({{"t", 2}, {"id", "../7"}, {"nid", 3}}), {}, {}},
      {"note id as a path", State::Background, map({{"t", 2}, {"id", 8}, {"nid", "3/../4"}}), {}, {"label:comment"}},
      {"fractional id", State::Active, map({{"t", 1}, {"id", 1.5}}), {}, {}},
      {"unknown kind", State::Background, map({{"t", 99}, {"id", 1}}), {}, {}},
      {"kind as words", State::Background, map({{"t", "chat"}}), {}, {}},
      {"kind as a list", State::Background, map({{"t", QVariantList{9}}}), {}, {}},
      {"no kind (the five-day reminder)", State::Background, map({{"LocalKey", "LocalNoticeName"}}), {}, {}},
      {"text of the wrong type", State::Background, map({{"t", 6}, {"c", 5}}), {}, {"composer:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    show(c.top);
    fnd::SystemSound::resetForTests();
    events_.clear();
    EXPECT_EQ(route(c.state, c.payload), c.expected);
  }
}

TEST_F(KRNotificationRoutingTest, APayloadTakesEffectOnceAndNeedsAValidAccount) {
  const QVariantMap comment = map({{"t", 2}, {"id", 7}, {"nid", 3}});
  fnd::Application::sharedApplication()->enterBackground();
  center_->handleRemoteNotification(comment);
  center_->handleRemoteNotification(comment);
  advance(2);
  EXPECT_TRUE(runUntil([&] { return !center_->isFetchingKRMessages(); }));
  EXPECT_EQ(events_ + shown(), QStringList({"label:comment", "post:feed:4:7", "detail:3"}));

  // Signed out: nothing at all, also through the lock.
  fresh();
  KRUserInfo::shareInfo()->setAccess_token(QString());
  center_->handleRemoteNotification(map({{"t", 9}}));
  fnd::NotificationCenter::defaultCenter().post(
      fnd::Notification(kKRPasscodeDismissNotification, nullptr, map({{"t", 9}})));
  advance(2);
  EXPECT_TRUE(events_.isEmpty());
  EXPECT_TRUE(shown().isEmpty());
}

TEST_F(KRNotificationRoutingTest, ACommentWaitsForTheLockWhenOneIsDue) {
  KRUserInfo::shareInfo()->setPasscode(QStringLiteral("1234"));
  fnd::Application::sharedApplication()->enterBackground();
  center_->handleRemoteNotification(map({{"t", 2}, {"id", 7}, {"nid", 3}}));
  advance(2);
  EXPECT_EQ(events_, QStringList({"label:comment"}));
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_EQ(center_->newCommentCount(), 1);
}

TEST_F(KRNotificationRoutingTest, TheNoticesSecondButtonOpensTheLinkASecondLater) {
  center_->handleRemoteNotification(map({{"t", 10}, {"c", "新活动"}, {"url", "http://x.korrin.test/e"}}));
  ASSERT_EQ(shown(), QStringList({"notice:新活动:link"}));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("去看看")));
  advance(0.9);
  EXPECT_FALSE(events_.contains("open:http://x.korrin.test/e"));
  advance(0.2);
  EXPECT_EQ(events_.last(), QStringLiteral("open:http://x.korrin.test/e"));
}

TEST_F(KRNotificationRoutingTest, AnAnniversaryIsRemindedAgainOnceItsReminderHasPassed) {
  // A read reply that happens to share the id does not block the anniversary.
  auto reply = std::make_shared<KRMessage>();
  reply->setMessage_type(2);
  reply->setMessage_id(12);
  reply->setIs_read(1);
  ASSERT_TRUE(store()->insertModel(reply));
  const QVariantMap payload = map({{"t", 5}, {"id", 12}, {"c", "纪念日"}});
  center_->handleRemoteNotification(payload);
  center_->handleRemoteNotification(payload);
  auto rows = store()->selectModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(5, 12));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front()->content().toString(), QStringLiteral("在一起12天"));
  // Fixed now is 2023-11-15 06:13:20 in Shanghai: the reminder lasts to the end of that day.
  EXPECT_EQ(fnd::integerValueOf(rows->front()->expires()), 1700063999);
  EXPECT_EQ(center_->newCommentCount(), 1);
  EXPECT_EQ(center_->menuMessageCount(0), 2);

  // A year on, in a new run, the same anniversary comes again and the row is reused, unread.
  store()->updateModel<KRMessage>(KRStoreCatalogue::markReadByTypeAndMessageId(5, 12));
  advance(365 * 86400.0);
  fresh();
  center_->handleRemoteNotification(payload);
  rows = store()->selectModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(5, 12));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(fnd::integerValueOf(rows->front()->is_read()), 0);
  EXPECT_EQ(center_->menuMessageCount(0), 2);
}

TEST_F(KRNotificationRoutingTest, AnUnknownKindIsLoggedWithoutItsContent) {
  const int level = KRLogger::instance()->level();
  KRLogger::instance()->setLevel(0xF);
  captureConsole();
  center_->handleRemoteNotification(map({{"t", 77}, {"c", "私密的话"}, {"id", 5}}));
  const QString all = consoleLines().join('\n');
  EXPECT_TRUE(all.contains(QStringLiteral("unknown kind 77"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("私密的话")));
  EXPECT_TRUE(events_.isEmpty());
  EXPECT_TRUE(shown().isEmpty());
  KRLogger::instance()->setLevel(level);
}
