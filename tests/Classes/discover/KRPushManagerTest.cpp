// The push manager against a real broker (mosquitto, one per suite), with the couple stand-in publishing what
// the partner does.

#include "DiscoverFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/discover/services/KRPushManager.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/Clients/Push/PushClient.h"
#include "Platform/Foundation/Device.h"
#include "standin/push/MosquittoBroker.h"
#include "standin/push/PushPublisher.h"

#include <QTemporaryDir>

namespace {

const QString kAppId = QStringLiteral("korrinpush1");

// Stands where the application delegate stands: every payload goes on to the message centre.
struct Delegate final : KRPushManagerDelegate {
  std::vector<std::optional<QVariantMap>> received;
  void pushManagerDidRecevied(const std::optional<QVariantMap>& payload) override {
    received.push_back(payload);
    if (payload) {
      KRMessageCenter::shareCenter()->handleRemoteNotification(*payload);
    }
  }
};

struct Heard final : clients::PushClientDelegate {
  QStringList ids;
  int registered = 0;
  void pushClientDidRegister(const QString&) override { ++registered; }
  void pushClientDidReceivePayload(const QString& id, const QString&) override { ids << id; }
};

class KRPushManagerTest : public DiscoverFixture {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    broker_ = new standin::MosquittoBroker(folder_->path());
    ASSERT_TRUE(broker_->start()) << broker_->logPath().toStdString();
    publisher_ = std::make_shared<standin::PushPublisher>(standin::MosquittoBroker::host(), broker_->port(), kAppId);
  }
  static void TearDownTestSuite() {
    publisher_.reset();
    delete broker_;
    delete folder_;
  }

  void SetUp() override {
    DiscoverFixture::SetUp();
    KRAppConfiguration::overrideSection(
        QStringLiteral("push"), QJsonObject{{"host", standin::MosquittoBroker::host()},
                                            {"port", broker_->port()},
                                            {"app_id", kAppId},
                                            {"app_key", "pushkey"},
                                            {"app_secret", "pushsecret"}});
    standin_->setPushPublisher(publisher_);
    manager_ = KRPushManager::shareInstance();
    delegate_ = std::make_shared<Delegate>();
    manager_->setDelegate(delegate_);
    me_ = QString::number(couple_.maleId);
  }

  void TearDown() override {
    standin_->setPushPublisher(nullptr);
    manager_.reset();
    KRPushManager::resetSharedInstanceForTests();
    DiscoverFixture::TearDown();
  }

  // Becomes active and waits until the client has registered, tagged, bound and reported.
  void activate() {
    fnd::Application::sharedApplication()->becomeActive();
    if (!manager_->pushClient()) {
      manager_->startSdk();
    }
    ASSERT_TRUE(manager_->pushClient());
    ASSERT_TRUE(runUntil([&] { return manager_->sdkStatus() == 2; }));
    ASSERT_TRUE(runUntil([&] { return !manager_->pushClient()->hasPendingChanges(); }));
  }

  // The partner's phone posts a note through the service.
  qint64 partnerPostsNote(const QString& text) {
    auto info = KRUserInfo::shareInfo();
    const auto me = info->me();
    const QString token = info->access_token();
    info->setMe(info->other());
    info->setAccess_token(standin_->issueTokens(couple_.femaleId).accessToken);
    qint64 id = 0;
    bool done = false;
    KRHttpApi::apiNoteSingleWithData({{"content", text}, {"resource_type", 1}}, QStringLiteral("POST"))
        ->requestWithSuccess(
            [&](const QJsonValue& data) {
              id = data[QStringLiteral("id")].toInteger();
              done = true;
            },
            [&](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
    info->setMe(me);
    info->setAccess_token(token);
    return id;
  }

  // A request as the partner's phone sends it; answers the reply's data (null on failure).
  QJsonValue asPartner(const std::function<std::shared_ptr<KRHttpApi>()>& make) {
    auto info = KRUserInfo::shareInfo();
    const auto me = info->me();
    const QString token = info->access_token();
    info->setMe(info->other());
    info->setAccess_token(standin_->issueTokens(couple_.femaleId).accessToken);
    QJsonValue answer;
    bool done = false;
    make()->requestWithSuccess(
        [&](const QJsonValue& data) {
          answer = data;
          done = true;
        },
        [&](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) {
          *handled = true;
          done = true;
        });
    EXPECT_TRUE(runUntil([&] { return done; }));
    info->setMe(me);
    info->setAccess_token(token);
    return answer;
  }
  [[nodiscard]] static std::shared_ptr<KRMessage> reminderOf(qint64 id) {
    return store()->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(5, id));
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline standin::MosquittoBroker* broker_ = nullptr;
  static inline std::shared_ptr<standin::PushPublisher> publisher_;
  std::shared_ptr<KRPushManager> manager_;
  std::shared_ptr<Delegate> delegate_;
  QString me_;
};

}  // namespace

TEST_F(KRPushManagerTest, RunsOnlyWhileActiveAndReportsTheDevice) {
  auto app = fnd::Application::sharedApplication();
  fnd::Device::setModelIdentifier(QStringLiteral("iPhone7,2"));
  app->enterBackground();
  manager_->startSdk();
  EXPECT_FALSE(manager_->pushClient());
  EXPECT_FALSE(manager_->setTags({QStringLiteral("1.0")}));
  manager_->setDeviceToken(QStringLiteral("0a1b2c3d"));

  activate();
  const auto client = manager_->pushClient();
  EXPECT_EQ(client->tags(), QStringList({Tools::appVersion()}));
  // The push service knows the application by its fixed version text, whatever the bundle's version is.
  EXPECT_EQ(client->appVersion(), QStringLiteral("1.0.4"));
  EXPECT_EQ(client->alias(), me_);
  EXPECT_EQ(client->deviceToken(), QString());  // handed over only when the platform delivers it again
  ASSERT_TRUE(runUntil([&] { return KRUserInfo::shareInfo()->CID() == manager_->clientId(); }));
  EXPECT_EQ(KRUserInfo::shareInfo()->device_token(), QStringLiteral("0a1b2c3d"));
  EXPECT_EQ(KRUserInfo::shareInfo()->push_user_id().toInteger(), couple_.maleId);
  const auto device = standin_->database().queryOne("SELECT * FROM devices WHERE user_id = ? ORDER BY id DESC",
                                                     {couple_.maleId});
  ASSERT_TRUE(device);
  EXPECT_EQ(device->value("cid").toString(), manager_->clientId());
  EXPECT_EQ(device->value("device_info").toString(), QStringLiteral("iPhone 6"));
  EXPECT_EQ(device->value("platform").toString(), QStringLiteral("0"));
  EXPECT_EQ(KRPushManager::deviceDescription(QStringLiteral("Nokia1,1")), QStringLiteral("Unkown"));

  // Into the background and back: a new client, registered, tagged and reported again.
  app->enterBackground();
  EXPECT_FALSE(manager_->pushClient());
  EXPECT_EQ(manager_->sdkStatus(), 0);
  const int reports = int(standin_->database().query("SELECT id FROM devices WHERE user_id = ?", {couple_.maleId}).size());
  activate();
  EXPECT_NE(manager_->pushClient(), client);
  ASSERT_TRUE(runUntil([&] {
    return int(standin_->database().query("SELECT id FROM devices WHERE user_id = ?", {couple_.maleId}).size()) > reports;
  }));

  // Signed out: this phone leaves the account's alias.
  KRUserInfo::shareInfo()->setAccess_token(QString());
  manager_->reportPushInfo();
  EXPECT_EQ(manager_->pushClient()->alias(), QString());
  standin_test::spin(300);  // the refused report comes back
}

TEST_F(KRPushManagerTest, APayloadPublishedWhileStoppedArrivesOnceAfterStart) {
  activate();
  fnd::Application::sharedApplication()->enterBackground();
  ASSERT_FALSE(manager_->pushClient());

  const qint64 note = partnerPostsNote(QStringLiteral("想你了"));
  ASSERT_GT(note, 0);
  const QString id = publisher_->lastPayloadId();
  // The service sending the same payload again must not double it.
  ASSERT_TRUE(publisher_->publishToAlias(me_, QStringLiteral("{\"t\":1,\"id\":%1}").arg(note).toUtf8(), id));
  standin_test::spin(100);
  EXPECT_TRUE(delegate_->received.empty());

  activate();
  ASSERT_TRUE(runUntil([&] { return !delegate_->received.empty(); }));
  standin_test::spin(300);
  ASSERT_EQ(delegate_->received.size(), 1u);
  ASSERT_TRUE(delegate_->received[0]);
  EXPECT_EQ(delegate_->received[0]->value("t").toInt(), 1);
  EXPECT_EQ(delegate_->received[0]->value("id").toLongLong(), note);
  // Routed as a note the phone does not have yet.
  EXPECT_EQ(events_, QStringList({"label:note", "post:feed:5:6"}));
}

TEST_F(KRPushManagerTest, ThePartnersActionsReachThisPhoneAndMalformedPayloadsReachItAsNothing) {
  activate();
  const qint64 note = partnerPostsNote(QStringLiteral("早安"));
  ASSERT_TRUE(runUntil([&] { return !delegate_->received.empty(); }));
  ASSERT_TRUE(delegate_->received.back());
  EXPECT_EQ(delegate_->received.back()->value("id").toLongLong(), note);

  ASSERT_TRUE(publisher_->publishToAlias(me_, "[1,2]"));
  ASSERT_TRUE(runUntil([&] { return delegate_->received.size() == 2; }));
  EXPECT_FALSE(delegate_->received.back());

  // My offline chat text reaches the partner's installation as a chat push.
  QTemporaryDir partnerState;
  clients::PushSettings s;
  s.host = standin::MosquittoBroker::host();
  s.port = broker_->port();
  s.appId = kAppId;
  s.appKey = QStringLiteral("pushkey");
  s.appSecret = QStringLiteral("pushsecret");
  s.stateFolder = partnerState.path();
  auto heard = std::make_shared<Heard>();
  auto partner = clients::PushClient::create(s, heard);
  ASSERT_TRUE(partner);
  ASSERT_TRUE(runUntil([&] { return heard->registered > 0; }));
  ASSERT_TRUE(partner->bindAlias(QString::number(couple_.femaleId)));
  ASSERT_TRUE(runUntil([&] { return !partner->hasPendingChanges(); }));
  standin_->service().clearCalls();
  manager_->asyncPushOfflineIMMessageWithContent(std::nullopt);
  manager_->asyncPushOfflineIMMessageWithContent(QStringLiteral("在吗"));
  ASSERT_TRUE(runUntil([&] { return !heard->ids.isEmpty(); }));
  const auto bytes = partner->payloadById(heard->ids.first());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(KRPushPayload::mapFromJSON(*bytes), QVariantMap({{"t", 9}, {"c", QStringLiteral("在吗")}}));
  int notifies = 0;
  for (const auto& call : standin_->service().calls()) {
    notifies += call.path == QLatin1String("/api/v2/device/notify/") ? 1 : 0;
  }
  EXPECT_EQ(notifies, 1);
  partner->destroy();
  standin_test::spin(300);  // the push goes out before the service answers the call
}

// She adds an anniversary on her phone; his phone has not synchronised it when its day's reminder comes, which the
// service sends once: his phone still reminds him, in her words, and the anniversary is there to open. A reminder
// of one she has deleted meanwhile reminds of nothing.
TEST_F(KRPushManagerTest, AReminderOfAnAnniversaryThePartnerAddedReachesThePhoneThatHasNotSyncedIt) {
  activate();
  const auto add = [&](const char* date, const QString& words) {
    const QJsonValue added = asPartner([&] {
      return KRHttpApi::apiFavoriteSingleWithData(
          {{"date", QString::fromLatin1(date)}, {"description", words}, {"type", 53}}, QStringLiteral("POST"));
    });
    return added[QStringLiteral("id")].toInteger();
  };
  const qint64 kept = add("2014-03-09", QStringLiteral("第一次约会"));
  const qint64 gone = add("2015-03-09", QStringLiteral("搬家"));
  ASSERT_GT(kept, 0);
  ASSERT_GT(gone, 0);
  asPartner([&] { return KRHttpApi::apiFavoriteSingleWithData({{"id", gone}}, QStringLiteral("DELETE")); });
  ASSERT_FALSE(store()->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteById(kept)));

  const std::size_t before = delegate_->received.size();
  EXPECT_EQ(standin_->runDailyReminders(QDate(2027, 3, 9)), 2);
  ASSERT_TRUE(runUntil([&] {
    return std::any_of(delegate_->received.begin() + std::ptrdiff_t(before), delegate_->received.end(),
                       [](const auto& p) { return p && p->value("t").toInt() == 5; });
  }));
  ASSERT_TRUE(runUntil([&] { return reminderOf(kept) != nullptr; }));
  EXPECT_EQ(reminderOf(kept)->content().toString(), QStringLiteral("第一次约会"));
  EXPECT_EQ(fnd::integerValueOf(reminderOf(kept)->is_read()), 0);
  EXPECT_EQ(KRMessageCenter::shareCenter()->newCommentCount(), 1);
  const auto favorite = store()->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteById(kept));
  ASSERT_TRUE(favorite);
  EXPECT_EQ(favorite->desc().toString(), QStringLiteral("第一次约会"));
  EXPECT_TRUE(KRFavorityDetailViewController::ofStoredAnniversary(kept));

  // The service says the deleted one is gone: no reminder, and no message of the failed look-up.
  const QByteArray deleted = QStringLiteral(R"({"t":5,"id":"%1","c":"搬家"})").arg(gone).toUtf8();
  KRToast::clearHistory();
  ASSERT_TRUE(publisher_->publishToAlias(me_, deleted));
  ASSERT_TRUE(runUntil(
      [&] { return delegate_->received.back() && delegate_->received.back()->value("id").toLongLong() == gone; }));
  // The look-up's answer.
  runUntil([] { return false; }, 1.0);
  EXPECT_FALSE(reminderOf(gone));
  EXPECT_EQ(KRMessageCenter::shareCenter()->newCommentCount(), 1);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  EXPECT_TRUE(KRToast::history().isEmpty());
}
