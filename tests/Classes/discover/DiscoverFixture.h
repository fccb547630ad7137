#pragma once

// A signed-in couple on the couple stand-in, its store in the test's sandbox, and a message centre whose
// screen hooks, analytics, links and refresh notifications are written down in one ordered list.

#include "tests/Classes/AppEnvironmentForTests.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemSound.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/support/AnalyticsLog.h"
#include "tests/support/TestCase.h"

#include <atomic>

class DiscoverFixture : public korrintest::TestCase {
 protected:
  using Top = KRMessageCenterHooks::TopScreen;

  void SetUp() override {
    TestCase::SetUp();
    standin_ = &standin_test::coupleStandin();
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    static std::atomic<int> serial{0};
    couple_ = standin_->seedCouple(QStringLiteral("discover%1@korrin.test").arg(++serial), standin_test::md5("pw"));
    signIn();
    installHooks();
    analytics_.start();
    analytics_.onEvent([this](const QString& name, const QString& label) {
      if (name == QLatin1String("4_push_receive")) {
        events_ << QStringLiteral("label:") + label;
      }
    });
    // The pages a notice's link asks for are recorded, not opened (the wiring tests open them).
    linkScreens_.heard = [this](const KRLinkTarget& t) { events_ << QStringLiteral("open:") + t.url.toString(); };
    for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshNoteDetailNotification}) {
      fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        const auto op = NSNotification_KRNotification::operation(n);
        const auto type = NSNotification_KRNotification::type(n);
        events_ << QStringLiteral("post:%1:%2:%3")
                       .arg(n.name() == kKRRefreshFeedNotification ? QStringLiteral("feed") : QStringLiteral("detail"))
                       .arg(op ? QString::number(*op) : QStringLiteral("-"))
                       .arg(type ? QString::number(*type) : QStringLiteral("-"));
      });
    }
    KRMessageCenter::resetSharedCenterForTests();
    center_ = KRMessageCenter::shareCenter();
  }

  void TearDown() override {
    center_.reset();
    KRMessageCenter::resetSharedCenterForTests();
    KRMessageCenter::setHooks({});
    if (auto engine = KRStoreEngine::shareInstance()) {
      engine->closeDB();
    }
    auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QString());
    info->setMe(nullptr);
    info->setOther(nullptr);
    info->setLover(nullptr);
    info->setPasscode(QString());
    TestCase::TearDown();
  }

  void signIn() {
    auto info = KRUserInfo::shareInfo();
    const auto tokens = standin_->issueTokens(couple_.maleId);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setSessionStatus(KRSessionStatus::SignedIn);
  }

  // The screen hooks write what they are asked into events_; the top screen is top_.
  void installHooks() {
    KRMessageCenterHooks h;
    h.topScreen = [this] { return top_; };
    h.showChat = [this] { events_ << QStringLiteral("chat"); };
    h.openDailyCompanion = [this] {
      events_ << QStringLiteral("companion");
      return true;
    };
    h.openMall = [this] {
      events_ << QStringLiteral("mall");
      return true;
    };
    h.openNoteDetail = [this](const QString& id) {
      events_ << QStringLiteral("detail:") + id;
      return true;
    };
    h.openComposer = [this](const QString& text) { events_ << QStringLiteral("composer:") + text; };
    h.showNotice = [this](const QString& text, bool withLink, std::function<void(bool)> done) {
      events_ << QStringLiteral("notice:%1:%2").arg(text, withLink ? QStringLiteral("link") : QStringLiteral("plain"));
      noticeDone_ = std::move(done);
    };
    h.refreshBadge = [this] { ++badgeRefreshes_; };
    h.chatUnreadCount = [this] { return chatUnread_; };
    h.communityUserValid = [this] { return communityValid_; };
    h.fetchCommunityMessages = [this](const QJsonObject& parameters, std::function<void(std::optional<QJsonValue>)> done) {
      communityParameters_.push_back(parameters);
      communityDone_ = std::move(done);
    };
    KRMessageCenter::setHooks(h);
  }

  static std::shared_ptr<KRStoreEngine> store() { return KRStoreEngine::shareInstance(); }

  standin::CoupleService* standin_ = nullptr;
  standin::CoupleService::Couple couple_;
  std::shared_ptr<KRMessageCenter> center_;
  QStringList events_;
  korrintest::AnalyticsLog analytics_;
  korrintest::LinkScreensRecorder linkScreens_;
  AppEnvironment::Installed linkScreensInstalled_{linkScreens_};
  Top top_;
  int chatUnread_ = 0;
  int badgeRefreshes_ = 0;
  bool communityValid_ = false;
  std::vector<QJsonObject> communityParameters_;
  std::function<void(std::optional<QJsonValue>)> communityDone_;
  std::function<void(bool)> noticeDone_;
};
