#pragma once

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Sandbox.h"

#include "tests/support/TestCase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A signed-in account with its store in the test's sandbox; each test starts without an open store. The store
// reads the account from the session and the program's version from the bundle (3.6 here).
class StoreFixture : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    savedVersion_ = fnd::Bundle::shortVersionString();
    setAppVersion(QStringLiteral("3.6"));
    KRToast::clearHistory();
    signIn(QStringLiteral("1001"), QStringLiteral("a@b.c"), 1);
  }

  void TearDown() override {
    if (auto engine = openEngine(false)) {
      engine->closeDB();
    }
    KRUserInfo::shareInfo()->clear();
    fnd::Bundle::setShortVersionString(savedVersion_);
    TestCase::TearDown();
  }

  // The session as a sign-in leaves it (a test talking to the service puts the service's token in).
  void signIn(const QString& userId, const QString& email, unsigned gender) {
    const auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QStringLiteral("token"));
    info->setMe(std::make_shared<KRRestUser>(
        QJsonObject{{"id", userId.toLongLong()}, {"email", email}, {"gender", static_cast<int>(gender)}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", userId.toLongLong() + 1}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 1}}));
    signedIn_ = true;
  }
  void signOut() {
    KRUserInfo::shareInfo()->clear();
    signedIn_ = false;
  }
  static void setAppVersion(const QString& version) { fnd::Bundle::setShortVersionString(version); }
  // The toasts shown so far, in order.
  [[nodiscard]] static std::vector<QString> toasts() {
    std::vector<QString> texts;
    for (const auto& shown : KRToast::history()) texts.push_back(shown.text);
    return texts;
  }

  // The engine only when it is open already (when create is false).
  std::shared_ptr<KRStoreEngine> openEngine(bool create = true) {
    if (!create && !signedIn_) {
      return nullptr;
    }
    return KRStoreEngine::shareInstance();
  }

  bool signedIn_ = false;
  QString savedVersion_;
};
