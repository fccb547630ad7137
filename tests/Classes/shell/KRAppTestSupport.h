#pragma once

#include "tests/Classes/AppEnvironmentForTests.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/support/UIDriver.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRPendingSignOut.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/services/KRPushManager.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/KRStartSwitch.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace korrintest {

// Launches the real delegate on the shared application over an account archived in the test's sandbox; every
// manager the roads touch is emptied again afterwards. Once launched, the push manager knows a device token and
// a client id (as the push service would have told it), so each report of the push alias reaches the couple
// stand-in as a device report. The archived account is not the stand-in's: nothing here waits for its replies.
class AppLaunchTestCase : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    fnd::Application::sharedApplication()->resetForTests();
    // A launch starts from a fresh process: no account in memory, whatever fixture ran before.
    KRUserInfo::shareInfo()->clear();
    KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::Undecided);
    standin_ = &standin_test::coupleStandin();
    KRMessageCenter::resetSharedCenterForTests();
    KRPushManager::resetSharedInstanceForTests();
    routed_.clear();
    // What the message centre routed: a favourite's payload comes back with the feed's new-activity refresh.
    routedObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kKRRefreshFeedNotification, [this](const fnd::Notification& n) {
          if (NSNotification_KRNotification::type(n) == KRRefreshTypeNewActivity) routed_.push_back(n.userInfo());
        });
    standin_->service().clearCalls();
    // Seen already: only the intro's own tests bring it back.
    fnd::UserDefaults::standardUserDefaults()->setObject(true, QStringLiteral("everShowIntroPage"));
  }

  void TearDown() override {
    // Calls the roads started (profile refresh, sign-out) end here, not in a later test: answers on their way
    // arrive, the rest time out.
    runUntil([] { return false; }, 0.3);
    advance(KRHttpApi::kTimeoutInterval + 1);
    KRToast::dismiss();
    advance(1);
    if (delegate_ && delegate_->window()) delegate_->window()->setRootViewController(nullptr);
    delegate_.reset();
    fnd::Application::sharedApplication()->resetForTests();
    KRStartManager::shareManager()->reset();
    KRDrawerManager::shareManager()->reset();
    KRStartSwitch::resetSwitchCount();
    fnd::NotificationCenter::defaultCenter().removeObserver(routedObserver_);
    KRMessageCenter::resetSharedCenterForTests();
    KRPushManager::resetSharedInstanceForTests();
    // A sign-out the test began is not carried into the next one.
    KRPendingSignOut::resetForTests();
    KRUserInfo::shareInfo()->setPendingSignOuts({});
    KRUserInfo::shareInfo()->clear();
    KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::Undecided);
    KRChatManager::resetSharedInstanceForTests();
    UITestCase::TearDown();
  }

  // A complete couple on disk, as the last run left it (and in memory); a passcode when given.
  static void archiveAccount(const QString& passcode = {}) {
    const auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QStringLiteral("token"));
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), 3}}));
    info->setPasscode(passcode);
    ASSERT_TRUE(info->archiveToDisk());
  }

  std::shared_ptr<KRAppDelegate> launch(const QVariantMap& options = {}) {
    delegate_ = std::make_shared<KRAppDelegate>();
    delegate_->setWindow(window());
    EXPECT_TRUE(fnd::Application::sharedApplication()->launch(delegate_, options));
    // The screen shows the first frame: what the launch kept for it starts.
    (void)window()->renderImage();
    advance(0.1);
    const auto push = KRPushManager::shareInstance();
    push->setDeviceToken(QStringLiteral("launch"));
    push->pushClientDidRegister(QStringLiteral("cid"));
    return delegate_;
  }

  [[nodiscard]] ui::ViewController::Ptr root() const { return window()->rootViewController(); }

  // A fresh device token: the push alias reports made from now on carry it.
  QString markPushReports() {
    static int serial = 0;
    const QString token = QStringLiteral("mark%1x").arg(++serial);
    KRPushManager::shareInstance()->setDeviceToken(token);
    return token;
  }
  // The push alias reports with that token that reached the couple service.
  [[nodiscard]] int pushReports(const QString& token) const {
    int count = 0;
    for (const auto& call : standin_->service().calls()) {
      if (call.path == QLatin1String("/api/v2/device/") && call.rawBody.contains(token.toUtf8())) ++count;
    }
    return count;
  }

  standin::CoupleService* standin_ = nullptr;
  std::shared_ptr<KRAppDelegate> delegate_;
  std::vector<QVariantMap> routed_;
  fnd::NotificationCenter::ObserverId routedObserver_{};
};

}  // namespace korrintest
