#pragma once

#include "Classes/DB/KRStoreEngine.h"

#include "Platform/Foundation/Sandbox.h"

#include "tests/support/TestCase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

// A signed-in account with its store in the test's sandbox; each test starts without an open store.
class StoreFixture : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    signIn(QStringLiteral("1001"), QStringLiteral("a@b.c"), 1);
  }

  void TearDown() override {
    if (auto engine = openEngine(false)) {
      engine->closeDB();
    }
    KRStoreEngine::setHooks({});
    TestCase::TearDown();
  }

  void signIn(const QString& userId, const QString& email, unsigned gender) {
    account_ = KRStoreAccount{userId, email, gender};
    installHooks();
  }
  void signOut() {
    account_.reset();
    installHooks();
  }

  void installHooks() {
    KRStoreHooks hooks;
    auto account = account_;
    hooks.account = [account] { return account; };
    const QString version = appVersion_;
    hooks.appVersion = [version] { return version; };
    hooks.showStatusToast = [this](const QString& t) { toasts_.push_back(t); };
    hooks.showSuccessToast = [this](const QString& t) { toasts_.push_back(t); };
    hooks.fetchQuotes = fetchQuotes_;
    KRStoreEngine::setHooks(hooks);
  }

  // The engine only when it is open already (when create is false).
  std::shared_ptr<KRStoreEngine> openEngine(bool create = true) {
    if (!create && !account_) {
      return nullptr;
    }
    return KRStoreEngine::shareInstance();
  }

  std::optional<KRStoreAccount> account_;
  QString appVersion_ = QStringLiteral("3.6");
  std::vector<QString> toasts_;
  // No test reaches the service for quotes unless it says so.
  std::function<void(const QString&, int, std::function<void(const QJsonArray&)>)> fetchQuotes_ =
      [](const QString&, int, const std::function<void(const QJsonArray&)>&) {};
};
