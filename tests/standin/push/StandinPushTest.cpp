// The couple and community stand-ins push what happens to each partner's phone through a real broker
// (mosquitto, one per suite): every payload kind, caused through the services' HTTP routes, reaches the phones
// it concerns once, in the form the phone reads.

#include "Classes/discover/services/KRPushPayload.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Clients/Push/PushClient.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/community/CommunityService.h"
#include "standin/couple/CoupleService.h"
#include "standin/push/MosquittoBroker.h"
#include "standin/push/PushPublisher.h"
#include "tests/support/TestCase.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// The publisher and both phones' push clients are given this same app id, so what the service
// publishes and what the phones listen for belong to one app.
const QString kAppId = QStringLiteral("standinpush1");
const QString kClientId = QStringLiteral("client-for-tests");
const QString kClientSecret = QStringLiteral("secret-for-tests");
// Sent with every request as the device's id; community() also derives its udkey from it, so the
// two have to come from the same value.
const QString kUdid = QStringLiteral("ios_push_test");

// One partner's phone: a push client bound to the partner's id, keeping every payload it was handed.
struct Phone final : clients::PushClientDelegate {
  // Bound as the push client's alias in start(), which is how a push addressed to a user id finds
  // this phone.
  qint64 userId = 0;
  QString token;
  // Stays null until create() has returned in start(), which is why the payload callback checks it
  // before use.
  std::shared_ptr<clients::PushClient> client;
  // In order of arrival. The tests compare its size exactly, so it has to be emptied by clear()
  // before the event being measured.
  QList<QVariantMap> payloads;

  // The callback hands over an id, and the bytes are then fetched from the client by that id. A
  // payload that can't be fetched or parsed is still appended, as {"missing": true} or
  // {"unreadable": true}, so the count stays true and the comparison with the expected map fails
  // showing which of the two happened.
  void pushClientDidReceivePayload(const QString& payloadId, const QString&) override {
    const auto bytes = client ? client->payloadById(payloadId) : std::nullopt;
    payloads << (bytes ? KRPushPayload::mapFromJSON(*bytes).value_or(QVariantMap{{"unreadable", true}})
                       : QVariantMap{{"missing", true}});
  }
};

// Takes the "data" object out of the service's envelope. No connection, a body that is not JSON
// and an envelope without "data" all give an empty object, so callers can chain value() without
// checking.
QJsonObject dataObject(const httplib::Result& result) {
  if (!result) {
    return {};
  }
  const QJsonObject envelope = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
  return envelope.value(QStringLiteral("data")).toObject();
}

class StandinPush : public korrintest::TestCase {
 protected:
  // The broker is started once and shared by the suite's tests, while services and phones are made
  // anew for each test. The publisher comes last because it takes the port of the running broker.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    broker_ = new standin::MosquittoBroker(folder_->path());
    ASSERT_TRUE(broker_->start()) << broker_->logPath().toStdString();
    publisher_ = std::make_shared<standin::PushPublisher>(standin::MosquittoBroker::host(), broker_->port(), kAppId);
  }
  // Taken down in reverse: the publisher that talks to the broker, then the broker, then the
  // folder the broker was given to work in.
  static void TearDownTestSuite() {
    publisher_.reset();
    delete broker_;
    delete folder_;
  }

  // The order matters: the community service is built on a reference to the couple service, the
  // seeded ids come from the couple service, and the phones need both those ids and its tokens.
  // Starting the phones last means the services are up before anything can be pushed.
  void SetUp() override {
    TestCase::SetUp();
    standin::CoupleService::Options options;
    options.clientId = kClientId;
    options.clientSecret = kClientSecret;
    couple_ = std::make_unique<standin::CoupleService>(options);
    couple_->setPushPublisher(publisher_);
    ASSERT_TRUE(couple_->start());
    standin::CommunityService::Options communityOptions;
    communityOptions.requestSalt = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Holds on to the couple service by reference, so TearDown releases the community service
    // first.
    community_ = std::make_unique<standin::CommunityService>(*couple_, communityOptions);
    ASSERT_TRUE(community_->start());
    const QString password =
        QString::fromLatin1(QCryptographicHash::hash("pw", QCryptographicHash::Md5).toHex());
    ids_ = couple_->seedCouple(QStringLiteral("we@korrin.test"), password);
    community_->seedUser(ids_.maleId, ids_.loversId, 1, QStringLiteral("阿树"), QStringLiteral("的树洞"));
    community_->seedUser(ids_.femaleId, ids_.loversId, 2, QStringLiteral("小暖"), QStringLiteral("的树洞"));
    coupleHttp_ = std::make_unique<httplib::Client>("127.0.0.1", couple_->service().port());
    communityHttp_ = std::make_unique<httplib::Client>("127.0.0.1", community_->service().port());
    start(man_, ids_.maleId, QStringLiteral("man"));
    start(woman_, ids_.femaleId, QStringLiteral("woman"));
  }

  // SetUp may have stopped at a failed assertion, so a phone or its client can still be null here.
  // The clients are destroyed while the services still exist, then the phones are dropped.
  void TearDown() override {
    for (Phone* phone : {man_.get(), woman_.get()}) {
      if (phone && phone->client) phone->client->destroy();
    }
    man_.reset();
    woman_.reset();
    community_.reset();
    couple_.reset();
    TestCase::TearDown();
  }

  // Makes a fresh phone for the user and returns once its push client is registered with its alias
  // bound, so a test can cause events straight away.
  void start(std::shared_ptr<Phone>& phone, qint64 userId, const QString& name) {
    phone = std::make_shared<Phone>();
    phone->userId = userId;
    // Issued by the couple service, but the same token also signs the user's calls to the
    // community service.
    phone->token = couple_->issueTokens(userId).accessToken;
    clients::PushSettings settings;
    settings.host = standin::MosquittoBroker::host();
    settings.port = broker_->port();
    settings.appId = kAppId;
    settings.appKey = QStringLiteral("pushkey");
    settings.appSecret = QStringLiteral("pushsecret");
    // Each phone keeps its push state under its own name, "man" or "woman", so two clients in one
    // process don't share a registration.
    settings.stateFolder = fnd::Sandbox::root() + u'/' + name;
    fnd::Error error;
    phone->client = clients::PushClient::create(settings, phone, &error);
    ASSERT_TRUE(phone->client) << error.localizedDescription().toStdString();
    ASSERT_TRUE(phone->client->bindAlias(QString::number(userId)));
    // Being registered is not enough by itself: the alias was bound a moment ago, and a push sent
    // while that change is pending could miss the phone.
    ASSERT_TRUE(runUntil([&] {
      return phone->client->status() == clients::PushClientStatus::Registered && !phone->client->hasPendingChanges();
    }));
  }

  // A call of the couple service as the phone's user (the routes of the service's own operators need none).
  QJsonObject couple(const char* method, const QString& path, QJsonObject params, const Phone* as = nullptr) {
    // The parameters were taken by value, so adding the device id and token leaves the caller's
    // object as it was.
    params.insert(QStringLiteral("udid"), kUdid);
    if (as) params.insert(QStringLiteral("access_token"), as->token);
    const std::string body = QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
    const std::string target = path.toStdString();
    const std::string verb = method;
    // PUT and DELETE are matched by name and any other verb is sent as a POST. All three carry
    // their parameters, token included, as a JSON body.
    const auto result = verb == "PUT"      ? coupleHttp_->Put(target, body, "application/json")
                        : verb == "DELETE" ? coupleHttp_->Delete(target, body, "application/json")
                                           : coupleHttp_->Post(target, body, "application/json");
    // A refusal is recorded as a failure but the test goes on with whatever "data" holds. A
    // request that is meant to be refused therefore has to go through coupleHttp_ directly.
    EXPECT_TRUE(result && result->status == 200) << method << " " << target << " " << (result ? result->body : "");
    return dataObject(result);
  }

  // A write to the community as the phone's user, with the device check it asks of every POST.
  QJsonObject community(const QString& path, QJsonObject params, const Phone& as) {
    params.insert(QStringLiteral("udid"), kUdid);
    params.insert(QStringLiteral("udkey"), community_->udkeyFor(kUdid));
    params.insert(QStringLiteral("via"), QStringLiteral("ios"));
    params.insert(QStringLiteral("access_token"), as.token);
    const auto result = communityHttp_->Post(path.toStdString(), QJsonDocument(params).toJson().toStdString(),
                                             "application/json");
    EXPECT_TRUE(result && result->status == 200) << path.toStdString() << " " << (result ? result->body : "");
    return dataObject(result);
  }

  // What reached each phone after the loop has turned long enough for a late or doubled payload to show.
  void settle(const std::vector<Phone*>& hearing) {
    // Waits for at least one payload on each phone in the list; with an empty list it is satisfied
    // at once. It does not empty the lists, so payloads from before the last clear() would satisfy
    // it too.
    EXPECT_TRUE(runUntil([&] {
      for (const Phone* phone : hearing) {
        if (phone->payloads.isEmpty()) return false;
      }
      return true;
    }));
    // The condition can't become true, so this turns the loop for the full 0.3 seconds. That is
    // the time in which a second copy, or a payload on the wrong phone, can show up.
    runUntil([] { return false; }, 0.3);
  }

  void clear() {
    man_->payloads.clear();
    woman_->payloads.clear();
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline standin::MosquittoBroker* broker_ = nullptr;
  static inline std::shared_ptr<standin::PushPublisher> publisher_;
  std::unique_ptr<standin::CoupleService> couple_;
  std::unique_ptr<standin::CommunityService> community_;
  standin::CoupleService::Couple ids_;
  std::unique_ptr<httplib::Client> coupleHttp_;
  std::unique_ptr<httplib::Client> communityHttp_;
  std::shared_ptr<Phone> man_;
  std::shared_ptr<Phone> woman_;
};

// Payloads carry ids as text while the services answer with numbers. A missing id becomes "0".
QString idOf(const QJsonValue& value) { return QString::number(value.toInteger()); }

}  // namespace

// The steps are one story and must run in this order: later ones use the note, anniversary, bud
// and sub-bud ids that earlier ones stored.
TEST_F(StandinPush, EveryKindReachesThePhonesItConcernsOnceWithItsIds) {
  Phone& man = *man_;
  Phone& woman = *woman_;
  const QString m = QString::number(man.userId);
  const QString f = QString::number(woman.userId);
  // The steps capture these by reference, so each reads the value when it runs, not when the table
  // is built.
  QString noteId;
  QString favoriteId;
  QString budId;
  QString subBudId;

  struct Step {
    const char* event;
    // Causes the event; answers the payload the phones should get.
    std::function<QVariantMap()> act;
    // The phones that must get exactly one payload; a phone left out must get none.
    std::vector<Phone*> hearing;
  };
  const Step steps[] = {
      {"she posts a note",
       [&] {
         noteId = idOf(couple("POST", "/api/v2/user/" + f + "/note/", {{"content", "想你了"}, {"resource_type", 1}}, &woman)
                           .value("id"));
         return QVariantMap{{"t", 1}, {"id", noteId}};
       },
       {&man}},
      {"he saves a note someone left behind a code",
       [&] {
         const QString id = idOf(couple("POST", "/api/v2/qrcode/qrnote/demo/save/", {}, &man).value("id"));
         return QVariantMap{{"t", 1}, {"id", id}};
       },
       {&woman}},
      {"he comments on her note",
       [&] {
         // Here "id" is the new comment and "nid" the note it was written on.
         const QString id = idOf(couple("POST", "/api/v2/note/" + noteId + "/comment/", {{"content", "我也是"}}, &man).value("id"));
         return QVariantMap{{"t", 2}, {"id", id}, {"nid", noteId}};
       },
       {&woman}},
      {"she deletes a note of hers",
       [&] {
         const QString id =
             idOf(couple("POST", "/api/v2/user/" + f + "/note/", {{"content", "写错了"}, {"resource_type", 1}}, &woman)
                      .value("id"));
         // Posting the note already pushes a payload to him. It is awaited and cleared here so
         // that the one counted after the step belongs to the deletion.
         settle({&man});
         clear();
         couple("DELETE", "/api/v2/note/" + id + "/", {}, &woman);
         return QVariantMap{{"t", 3}};
       },
       {&man}},
      {"she adds an anniversary",
       [&] {
         // The id is kept for the step in which the anniversary comes round; the push for adding
         // it carries just its kind.
         favoriteId = idOf(couple("POST", "/api/v2/user/" + f + "/favorite/",
                                  {{"date", "2014-03-09"}, {"description", "第一次约会"}, {"type", 53}}, &woman)
                               .value("id"));
         return QVariantMap{{"t", 3}};
       },
       {&man}},
      {"her birthday comes",
       [&] {
         // The year is ignored: 1991-03-08 falls on the run of 2027-03-08. The reminder goes to
         // him, not to her whose birthday it is, and the anniversary of 9 March stays out of this
         // run.
         couple("PUT", "/api/v2/user/" + f + "/", {{"birthday", "1991-03-08"}}, &woman);
         couple("POST", "/__standin/push/daily/", {{"date", "2027-03-08"}});
         return QVariantMap{{"t", 4}};
       },
       {&man}},
      {"the anniversary comes round",
       [&] {
         // 2014-03-09 comes round on 2027-03-09. Both partners are told, with the anniversary's
         // own description as the text.
         couple("POST", "/__standin/push/daily/", {{"date", "2027-03-09"}});
         return QVariantMap{{"t", 5}, {"id", favoriteId}, {"c", "第一次约会"}};
       },
       {&man, &woman}},
      {"the service prompts him to write",
       [&] {
         // The operators' route names its receiver by "user_id", which is left out of the payload;
         // the other fields arrive as given.
         couple("POST", "/__standin/push/", {{"user_id", man.userId}, {"t", 6}, {"c", "今天也记录一下吧"}});
         return QVariantMap{{"t", 6}, {"c", "今天也记录一下吧"}};
       },
       {&man}},
      {"the service opens her companion page",
       [&] {
         couple("POST", "/__standin/push/", {{"user_id", woman.userId}, {"t", 7}});
         return QVariantMap{{"t", 7}};
       },
       {&woman}},
      {"the service opens his mall",
       [&] {
         couple("POST", "/__standin/push/", {{"user_id", man.userId}, {"t", 8}});
         return QVariantMap{{"t", 8}};
       },
       {&man}},
      {"he sends a chat text while she is away",
       [&] {
         // No receiver is named: the text goes to the sender's partner.
         couple("POST", "/api/v2/device/notify/", {{"content", "在吗"}}, &man);
         return QVariantMap{{"t", 9}, {"c", "在吗"}};
       },
       {&woman}},
      {"the service sends her a notice",
       [&] {
         couple("POST", "/__standin/push/",
                {{"user_id", woman.userId}, {"t", 10}, {"c", "系统维护通知"}, {"url", "http://127.0.0.1/notice/1"}});
         return QVariantMap{{"t", 10}, {"c", "系统维护通知"}, {"url", "http://127.0.0.1/notice/1"}};
       },
       {&woman}},
      {"she buds on his tree",
       [&] {
         community("/api/v3/post/", {{"title", "我们的第一棵树呀"}, {"content", "种下一棵树"}, {"owner_block_id", 1}}, man);
         // The tree's id is read from the database as the highest one, which is the tree just
         // planted.
         const auto tree = community_->database().queryOne("SELECT max(id) AS id FROM trees");
         budId = idOf(community("/api/v3/comment/", {{"to_post_id", tree->value("id")}, {"content", "好甜"}}, woman)
                          .value("comment")
                          .toObject()
                          .value("id"));
         return QVariantMap{{"t", 31}};
       },
       {&man}},
      {"he answers in her bud",
       [&] {
         subBudId = idOf(community("/api/v3/subcomment/", {{"to_comment_id", budId}, {"content", "谢谢"}}, man)
                             .value("sub_comment")
                             .toObject()
                             .value("id"));
         return QVariantMap{{"t", 32}};
       },
       {&woman}},
      {"she answers his answer",
       [&] {
         // Naming his sub-bud makes this an answer to him, so he gets kind 33. The tree is his as
         // well, yet he must still be told once.
         community("/api/v3/subcomment/", {{"to_comment_id", budId}, {"to_sub_comment_id", subBudId}, {"content", "不客气"}},
                   woman);
         return QVariantMap{{"t", 33}};
       },
       {&man}},
  };

  for (const Step& step : steps) {
    SCOPED_TRACE(step.event);
    clear();
    const QVariantMap expected = step.act();
    settle(step.hearing);
    // Both phones are checked at each step, so a push that also reaches its causer or the wrong
    // partner fails here.
    for (Phone* phone : {&man, &woman}) {
      const bool hears = std::find(step.hearing.begin(), step.hearing.end(), phone) != step.hearing.end();
      // Asserted rather than expected, because the lines below read payloads[0].
      ASSERT_EQ(phone->payloads.size(), hears ? 1 : 0) << (phone == &man ? "his phone" : "her phone");
      if (!hears) continue;
      // The whole map is compared, so an extra or missing key fails as well as a wrong value.
      EXPECT_EQ(phone->payloads[0], expected);
      // And the phone reads it as that kind, with its ids.
      const auto read = KRPushPayload::fromMap(phone->payloads[0]);
      EXPECT_EQ(read.type, static_cast<KRPushType>(expected.value("t").toInt()));
      // An id the payload doesn't carry must be read as absent, not as an empty string.
      EXPECT_EQ(read.id, expected.contains("id") ? std::optional(expected.value("id").toString()) : std::nullopt);
      EXPECT_EQ(read.nid, expected.contains("nid") ? std::optional(expected.value("nid").toString()) : std::nullopt);
    }
  }
}

TEST_F(StandinPush, NothingIsPushedForWhatDidNotHappenOrWasAlreadyTold) {
  Phone& man = *man_;
  Phone& woman = *woman_;
  const QString f = QString::number(woman.userId);
  couple("POST", "/api/v2/user/" + f + "/favorite/", {{"date", "2014-03-09"}, {"description", "在一起"}, {"type", 53}},
         &woman);
  // Adding the anniversary tells him; that payload is cleared away so the counts below start from
  // nothing.
  settle({&man});
  clear();

  // What a refused request asked for is never sent.
  couple_->pushingTransaction(couple_->database(), [&] {
    // Queued inside a transaction that then answers false. A leak would show further down, where
    // his phone must hold exactly two payloads, not three.
    couple_->pushToUser(man.userId, {{"t", 7}});
    return false;
  });
  // The same refusal by way of an exception, which must also pass through to the caller.
  EXPECT_THROW(couple_->pushingTransaction(couple_->database(),
                                           [&]() -> bool {
                                             couple_->pushToUser(man.userId, {{"t", 7}});
                                             throw std::runtime_error("refused");
                                           }),
               std::runtime_error);
  // A day's reminders go out once however often the day is run, and again the next year; a day before the
  // anniversary's first day and a day it does not fall on send none.
  struct Day {
    const char* date;
    // Counts payloads over both phones, so one anniversary coming round counts as 2.
    int sent;
  };
  // The anniversary began on 2014-03-09. The first run sends 2, its repeat 0, the next year 2
  // again; 2013 lies before the beginning and 10 March is another day, so both send 0. That makes
  // 4 in all, two for each phone.
  for (const Day& day : {Day{"2027-03-09", 2}, Day{"2027-03-09", 0}, Day{"2028-03-09", 2}, Day{"2013-03-09", 0},
                         Day{"2027-03-10", 0}}) {
    EXPECT_EQ(couple("POST", "/__standin/push/daily/", {{"date", day.date}}).value("sent").toInt(), day.sent)
        << day.date;
  }
  settle({&man, &woman});
  EXPECT_EQ(man.payloads.size(), 2);
  EXPECT_EQ(woman.payloads.size(), 2);

  // A bud on one's own tree tells nobody; only a kind the service's operators send is taken from them.
  clear();
  community("/api/v3/post/", {{"title", "我们的第一棵树呀"}, {"content", "种下一棵树"}, {"owner_block_id", 1}}, man);
  const auto tree = community_->database().queryOne("SELECT max(id) AS id FROM trees");
  community("/api/v3/comment/", {{"to_post_id", tree->value("id")}, {"content", "自己浇水"}}, man);
  const std::string notePush =
      QJsonDocument(QJsonObject{{"user_id", man.userId}, {"t", 1}, {"id", "1"}}).toJson().toStdString();
  // Kind 1 belongs to a posted note, so the operators' route must refuse it with 400. It is posted
  // directly because couple() expects 200.
  EXPECT_EQ(coupleHttp_->Post("/__standin/push/", notePush, "application/json")->status, 400);
  // No phone is expected to hear anything, so there is no arrival to wait for; the loop just turns
  // for 0.3 seconds before the lists are checked.
  runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(man.payloads.isEmpty());
  EXPECT_TRUE(woman.payloads.isEmpty());

  // A notice is also among her messages, under "notices", with its text and link.
  couple("POST", "/__standin/push/", {{"user_id", woman.userId}, {"t", 10}, {"c", "新功能上线"}, {"url", "http://127.0.0.1/n"}});
  // A GET carries the device id and token in its query, where the writes above put them in the
  // body.
  const auto result = coupleHttp_->Get(
      ("/api/v3/user/" + f + "/message/?udid=" + kUdid + "&access_token=" + woman.token).toStdString());
  const QJsonObject data = dataObject(result);
  ASSERT_EQ(data.value("notices").toArray().size(), 1) << (result ? result->body : "");
  const QJsonObject notice = data.value("notices").toArray().at(0).toObject();
  // The default of -1 keeps a missing "type" from passing as 0.
  EXPECT_EQ(notice.value("type").toInt(-1), 0);
  EXPECT_EQ(notice.value("content").toString(), QStringLiteral("新功能上线"));
  EXPECT_EQ(notice.value("url").toString(), QStringLiteral("http://127.0.0.1/n"));
  // Strictly greater, so a notice lacking both times would fail, as 0 is not above 0.
  EXPECT_GT(notice.value("expires").toInteger(), notice.value("create_timestamp").toInteger());
  // The notice must not be listed a second time among the ordinary messages.
  EXPECT_TRUE(data.value("messages").toArray().isEmpty());
}
