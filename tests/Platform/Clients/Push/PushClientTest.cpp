// The push client against a real broker (mosquitto, one per suite) and the stand-in publisher.

#include "Platform/Clients/Push/PushClient.h"
#include "Platform/Clients/Push/PushFrame.h"
#include "Platform/Foundation/Application.h"
#include "standin/push/MosquittoBroker.h"
#include "standin/push/PushPublisher.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using clients::PushClient;
using clients::PushClientStatus;
using clients::PushFrame;

const QString kAppId = QStringLiteral("pushapp1");

struct Recorder final : clients::PushClientDelegate {
  QStringList registered;
  QStringList payloadIds;
  std::vector<fnd::Error> errors;
  void pushClientDidRegister(const QString& id) override { registered << id; }
  void pushClientDidReceivePayload(const QString& id, const QString& app) override {
    EXPECT_EQ(app, kAppId);
    payloadIds << id;
  }
  void pushClientDidFail(const fnd::Error& e) override { errors.push_back(e); }
};

class PushClientTest : public korrintest::TestCase {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    broker_ = new standin::MosquittoBroker(folder_->path());
    ASSERT_TRUE(broker_->start()) << broker_->logPath().toStdString();
    publisher_ = new standin::PushPublisher(standin::MosquittoBroker::host(), broker_->port(), kAppId);
  }
  static void TearDownTestSuite() {
    delete publisher_;
    delete broker_;
    delete folder_;
    publisher_ = nullptr;
    broker_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    TestCase::SetUp();
    state_ = std::make_unique<QTemporaryDir>();
  }

  static clients::PushSettings settings(const QString& stateFolder) {
    clients::PushSettings s;
    s.host = standin::MosquittoBroker::host();
    s.port = broker_->port();
    s.appId = kAppId;
    s.appKey = QStringLiteral("key123");
    s.appSecret = QStringLiteral("secret456");
    s.stateFolder = stateFolder;
    return s;
  }

  // A started client that has registered and has its subscriptions in place.
  std::shared_ptr<PushClient> started(const std::shared_ptr<Recorder>& r, const QString& folder = {}) {
    fnd::Error error;
    auto client = PushClient::create(settings(folder.isEmpty() ? state_->path() : folder), r, &error);
    EXPECT_TRUE(client) << error.localizedDescription().toStdString();
    if (!client) {
      return nullptr;
    }
    EXPECT_TRUE(runUntil([&] { return client->status() == PushClientStatus::Registered && !r->registered.isEmpty(); }));
    return client;
  }

  // An installation bound to the alias whose client has stopped again: the broker keeps its session.
  void boundThenStopped(const QString& alias) {
    auto r = std::make_shared<Recorder>();
    auto client = started(r);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->bindAlias(alias));
    ASSERT_TRUE(settled(client));
    client->destroy();
  }

  static bool settled(const std::shared_ptr<PushClient>& c) {
    return runUntil([&] { return !c->hasPendingChanges(); });
  }

  static QByteArray fetch(const std::shared_ptr<PushClient>& c, const QString& id) {
    return c->payloadById(id).value_or(QByteArray("<none>"));
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline standin::MosquittoBroker* broker_ = nullptr;
  static inline standin::PushPublisher* publisher_ = nullptr;
  std::unique_ptr<QTemporaryDir> state_;
};

TEST_F(PushClientTest, RegistersWithOneClientIdPerInstallationAndHandsPayloadsOverByAlias) {
  auto r = std::make_shared<Recorder>();
  auto client = started(r);
  ASSERT_TRUE(client);
  const QString id = client->clientId();
  EXPECT_EQ(r->registered, QStringList{id});
  EXPECT_TRUE(PushFrame::isValidId(id));

  ASSERT_TRUE(client->bindAlias(QStringLiteral("1201")));
  ASSERT_TRUE(settled(client));
  const QByteArray payload = R"({"t":1,"id":77,"c":"<é & \"😀\">"})";
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("1201"), payload, QStringLiteral("p-1")));
  ASSERT_TRUE(runUntil([&] { return r->payloadIds.size() == 1; }));
  EXPECT_EQ(r->payloadIds.front(), QStringLiteral("p-1"));
  EXPECT_EQ(fetch(client, QStringLiteral("p-1")), payload);
  EXPECT_FALSE(client->payloadById(QStringLiteral("p-unknown")).has_value());

  // A second client object of the same installation keeps the id; the registration is reported again.
  client->destroy();
  EXPECT_EQ(client->status(), PushClientStatus::Stopped);
  auto r2 = std::make_shared<Recorder>();
  auto again = started(r2);
  ASSERT_TRUE(again);
  EXPECT_EQ(r2->registered, QStringList{id});
}

// This process's connections to the broker, by socket identity (a new connection is a new socket, whatever its
// descriptor's number).
QStringList brokerSockets(quint16 port) {
  QStringList out;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& name : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(name.toInt(), reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port) {
      out << QFile::symLinkTarget(fds.filePath(name));
    }
  }
  return out;
}

// A client left alone keeps its session with the library's pings, checked a few times a keepalive period and at no
// other time: the broker hangs up on a client silent for one and a half periods, and does not hang up on this one.
TEST_F(PushClientTest, AnIdleClientKeepsItsSessionWithPings) {
  auto r = std::make_shared<Recorder>();
  auto s = settings(state_->path());
  s.keepAliveSeconds = 5;
  // Earlier cases' clients may still be connected.
  const QStringList others = brokerSockets(broker_->port());
  fnd::Error error;
  auto client = PushClient::create(s, r, &error);
  ASSERT_TRUE(client);
  ASSERT_TRUE(runUntil([&] { return client->status() == PushClientStatus::Registered && !r->registered.isEmpty(); }));
  ASSERT_TRUE(client->bindAlias(QStringLiteral("5150")));
  ASSERT_TRUE(settled(client));
  QStringList before = brokerSockets(broker_->port());
  before.removeIf([&](const QString& socket) { return others.contains(socket); });
  ASSERT_EQ(before.size(), 1);

  // Past the broker's limit with time to spare: it looks for silent clients only now and then.
  runUntil([] { return false; }, 16.0);
  EXPECT_TRUE(brokerSockets(broker_->port()).contains(before.front())) << "the broker dropped the idle client";
  EXPECT_EQ(client->status(), PushClientStatus::Registered);
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("5150"), "{\"t\":1}", QStringLiteral("after-rest")));
  EXPECT_TRUE(runUntil([&] { return r->payloadIds.contains(QStringLiteral("after-rest")); }));
  client->destroy();
}

TEST_F(PushClientTest, AnAliasAndTagsSetBeforeTheBrokerAnsweredTakeEffectOnConnecting) {
  auto r = std::make_shared<Recorder>();
  auto client = PushClient::create(settings(state_->path()), r);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->status(), PushClientStatus::Started);
  ASSERT_TRUE(client->bindAlias(QStringLiteral("4242")));
  ASSERT_TRUE(client->setTags({QStringLiteral("1.0.4")}));
  ASSERT_TRUE(settled(client));
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("4242"), "{\"t\":9}", QStringLiteral("early-alias")));
  ASSERT_TRUE(publisher_->publishToTag(QStringLiteral("1.0.4"), "{\"t\":10}", QStringLiteral("early-tag")));
  ASSERT_TRUE(runUntil([&] { return r->payloadIds.size() == 2; }));
  EXPECT_EQ(r->registered.size(), 1);
}

TEST_F(PushClientTest, RebindingMovesTheInstallationToTheNewAliasAndUnbindingStopsIt) {
  auto r = std::make_shared<Recorder>();
  auto client = started(r);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->bindAlias(QStringLiteral("500")));
  ASSERT_TRUE(client->bindAlias(QStringLiteral("501")));
  ASSERT_TRUE(settled(client));
  EXPECT_EQ(client->alias(), QStringLiteral("501"));

  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("500"), "{\"t\":3}", QStringLiteral("old-alias")));
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("501"), "{\"t\":3}", QStringLiteral("new-alias")));
  ASSERT_TRUE(runUntil([&] { return r->payloadIds.contains(QStringLiteral("new-alias")); }));
  EXPECT_EQ(r->payloadIds, QStringList{QStringLiteral("new-alias")});

  // Unbinding another name changes nothing; unbinding the bound one ends the deliveries.
  EXPECT_TRUE(client->unbindAlias(QStringLiteral("0")));
  EXPECT_EQ(client->alias(), QStringLiteral("501"));
  EXPECT_TRUE(client->unbindAlias(QStringLiteral("501")));
  ASSERT_TRUE(settled(client));
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("501"), "{\"t\":3}", QStringLiteral("after-unbind")));
  ASSERT_TRUE(publisher_->publishToClient(client->clientId(), "{\"t\":4}", QStringLiteral("marker")));
  ASSERT_TRUE(runUntil([&] { return r->payloadIds.contains(QStringLiteral("marker")); }));
  EXPECT_FALSE(r->payloadIds.contains(QStringLiteral("after-unbind")));
}

TEST_F(PushClientTest, TagsReplaceEachOtherAndBadNamesAreRefused) {
  auto r = std::make_shared<Recorder>();
  auto client = started(r);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->setTags({QStringLiteral("1.0.3")}));
  ASSERT_TRUE(client->setTags({QStringLiteral("1.0.4"), QStringLiteral("1.0.4")}));
  EXPECT_EQ(client->tags(), QStringList{QStringLiteral("1.0.4")});
  ASSERT_TRUE(settled(client));
  ASSERT_TRUE(publisher_->publishToTag(QStringLiteral("1.0.3"), "{\"t\":10}", QStringLiteral("tag-old")));
  ASSERT_TRUE(publisher_->publishToTag(QStringLiteral("1.0.4"), "{\"t\":10}", QStringLiteral("tag-new")));
  ASSERT_TRUE(runUntil([&] { return r->payloadIds.contains(QStringLiteral("tag-new")); }));
  EXPECT_EQ(r->payloadIds, QStringList{QStringLiteral("tag-new")});

  // A name that would reach another topic level or match as a wildcard is refused, and nothing changes.
  for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("#"), QStringLiteral("+"),
                             QStringLiteral("x\ny"), QString(65, u'a')}) {
    EXPECT_FALSE(client->setTags({bad})) << bad.toStdString();
    EXPECT_FALSE(client->bindAlias(bad)) << bad.toStdString();
  }
  EXPECT_EQ(client->tags(), QStringList{QStringLiteral("1.0.4")});
  EXPECT_FALSE(client->setTags(QStringList(33, QStringLiteral("t"))));

  client->destroy();
  EXPECT_FALSE(client->setTags({QStringLiteral("1.0.4")}));
  EXPECT_FALSE(client->bindAlias(QStringLiteral("1")));
}

TEST_F(PushClientTest, PayloadsPublishedWhileStoppedArriveOnceAfterTheNextStart) {
  boundThenStopped(QStringLiteral("777"));

  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("777"), "{\"t\":1,\"id\":1}", QStringLiteral("away-1")));
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("777"), "{\"t\":2,\"id\":2,\"nid\":1}", QStringLiteral("away-2")));
  // The same payload published twice (a retrying service) is handed over once.
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("777"), "{\"t\":1,\"id\":1}", QStringLiteral("away-1")));

  auto r2 = std::make_shared<Recorder>();
  auto back = started(r2);
  ASSERT_TRUE(back);
  ASSERT_TRUE(runUntil([&] { return r2->payloadIds.size() >= 2; }));
  ASSERT_TRUE(publisher_->publishToClient(back->clientId(), "{}", QStringLiteral("marker")));
  ASSERT_TRUE(runUntil([&] { return r2->payloadIds.contains(QStringLiteral("marker")); }));
  EXPECT_EQ(r2->payloadIds, (QStringList{QStringLiteral("away-1"), QStringLiteral("away-2"), QStringLiteral("marker")}));
  EXPECT_EQ(fetch(back, QStringLiteral("away-2")), QByteArray("{\"t\":2,\"id\":2,\"nid\":1}"));

  // Ids already handed over stay known to the installation: a late repeat after a restart is dropped too.
  back->destroy();
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("777"), "{\"t\":1,\"id\":1}", QStringLiteral("away-1")));
  auto r3 = std::make_shared<Recorder>();
  auto third = started(r3);
  ASSERT_TRUE(third);
  ASSERT_TRUE(publisher_->publishToClient(third->clientId(), "{}", QStringLiteral("marker-2")));
  ASSERT_TRUE(runUntil([&] { return r3->payloadIds.contains(QStringLiteral("marker-2")); }));
  EXPECT_EQ(r3->payloadIds, QStringList{QStringLiteral("marker-2")});
}

TEST_F(PushClientTest, FramesParseOnlyWithAValidIdAndATextPayload) {
  struct Case {
    QByteArray body;
    bool ok;
  };
  const Case cases[] = {
      {R"({"id":"a-1","payload":"{\"t\":1}"})", true},
      {R"({"id":"a 1","payload":"{}"})", false},
      {R"({"id":"","payload":"{}"})", false},
      {R"({"id":7,"payload":"{}"})", false},
      {R"({"id":"a-2","payload":{"t":1}})", false},
      {R"({"id":"a-3"})", false},
      {R"(["a-4","{}"])", false},
      {"not json", false},
      {QByteArray("{\"id\":\"a-5\",\"payload\":\"x\"}\0", 28), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PushFrame::parse(c.body).has_value(), c.ok) << c.body.toStdString();
  }
  EXPECT_EQ(PushFrame::parse(PushFrame{QStringLiteral("z:9"), "{\"c\":\"\\u00e9\"}"}.serialize())->payload,
            QByteArray("{\"c\":\"\\u00e9\"}"));
}

TEST_F(PushClientTest, ABrokerRestartKeepsTheSessionAndWhatWasQueued) {
  boundThenStopped(QStringLiteral("9001"));
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("9001"), "{\"t\":9}", QStringLiteral("kept")));

  broker_->stop();
  ASSERT_TRUE(broker_->start());
  auto r2 = std::make_shared<Recorder>();
  auto back = started(r2);
  ASSERT_TRUE(back);
  ASSERT_TRUE(runUntil([&] { return r2->payloadIds.contains(QStringLiteral("kept")); }));

  // A restart under a running client: it notices, retries on the clock and carries on under its alias.
  broker_->stop();
  ASSERT_TRUE(runUntil([&] { return back->status() == PushClientStatus::Started; }));
  ASSERT_TRUE(broker_->start());
  ASSERT_TRUE(waitUntil([&] { return back->status() == PushClientStatus::Registered; }, 40));
  ASSERT_TRUE(settled(back));
  ASSERT_TRUE(publisher_->publishToAlias(QStringLiteral("9001"), "{\"t\":9}", QStringLiteral("after-restart")));
  ASSERT_TRUE(runUntil([&] { return r2->payloadIds.contains(QStringLiteral("after-restart")); }));
  EXPECT_EQ(r2->registered.size(), 1);
}

TEST_F(PushClientTest, RunsOnlyWhileTheApplicationIsActive) {
  auto app = fnd::Application::sharedApplication();
  auto r = std::make_shared<Recorder>();
  auto client = started(r);
  ASSERT_TRUE(client);
  app->resignActive();
  app->enterBackground();
  EXPECT_EQ(client->status(), PushClientStatus::Stopped);

  fnd::Error error;
  EXPECT_FALSE(PushClient::create(settings(state_->path()), r, &error));
  EXPECT_EQ(error.code, static_cast<long long>(clients::PushErrorCode::NotActive));
  app->enterForeground();
  app->becomeActive();
  EXPECT_TRUE(started(r));
}

TEST_F(PushClientTest, SettingsWithoutAnAccountOrAHostAreRefused) {
  auto r = std::make_shared<Recorder>();
  const auto refused = [&](const std::function<void(clients::PushSettings&)>& change) {
    auto s = settings(state_->path());
    change(s);
    fnd::Error error;
    const bool none = !PushClient::create(s, r, &error);
    return none && error.code == static_cast<long long>(clients::PushErrorCode::InvalidSettings);
  };
  EXPECT_TRUE(refused([](auto& s) { s.appId.clear(); }));
  EXPECT_TRUE(refused([](auto& s) { s.appKey = QStringLiteral("k/1"); }));
  EXPECT_TRUE(refused([](auto& s) { s.appSecret.clear(); }));
  EXPECT_TRUE(refused([](auto& s) { s.host.clear(); }));
  EXPECT_TRUE(refused([](auto& s) { s.port = 0; }));

  // The device token: lower-case hexadecimal, or empty after the platform refused.
  auto client = started(r);
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->registerDeviceToken(QStringLiteral("AB01ff")));
  EXPECT_EQ(client->deviceToken(), QStringLiteral("ab01ff"));
  EXPECT_TRUE(client->registerDeviceToken(QString()));
  EXPECT_FALSE(client->registerDeviceToken(QStringLiteral("<ab01 ff>")));
}

}  // namespace
