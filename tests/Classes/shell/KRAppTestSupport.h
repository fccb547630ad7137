#pragma once

#include "tests/Classes/AppEnvironmentForTests.h"
#include "tests/support/UIDriver.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRStartSwitch.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace korrintest {

// Launches the real delegate on the shared application with recording hooks, over an account archived in
// the test's sandbox; every manager the roads touch is emptied again afterwards.
class AppLaunchTestCase : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    fnd::Application::sharedApplication()->resetForTests();
    calls_.clear();
    routed_.clear();
    KRAppHooks hooks;
    hooks.startPush = [this] { calls_ << QStringLiteral("startPush"); };
    hooks.reportPushInfo = [this] { calls_ << QStringLiteral("reportPushInfo"); };
    hooks.setDeviceToken = [this](const QString& token) { calls_ << QStringLiteral("token:") + token; };
    hooks.handleRemoteNotification = [this](const QVariantMap& payload) {
      routed_.push_back(payload);
      calls_ << QStringLiteral("route");
    };
    hooks.messageCount = [] { return 3; };
    hooks.registerLocalNotification = [this] { calls_ << QStringLiteral("registerLocalNotification"); };
    KRAppDelegate::setHooks(std::move(hooks));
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
    KRAppDelegate::setHooks({});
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
    advance(0.1);
    return delegate_;
  }

  [[nodiscard]] ui::ViewController::Ptr root() const { return window()->rootViewController(); }

  std::shared_ptr<KRAppDelegate> delegate_;
  QStringList calls_;
  std::vector<QVariantMap> routed_;
};

}  // namespace korrintest
