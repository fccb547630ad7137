// The lock's sign-out after five wrong codes, typed on the lock's number pad against the couple stand-in: the
// screens leave for the start page at once, the service hears that the lock is off before the session ends, and
// neither a failing service nor a program that dies on the way leaves the next sign-in locked.
#include "tests/Classes/shell/KRAppTestSupport.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/account/KRLoginViewController.h"
#include "Classes/account/KRPendingSignOut.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <QJsonDocument>

namespace {

const QString kLocked = QStringLiteral(R"({"passcode":"1234"})");
const QString kPassword = QStringLiteral("secret-9");

class LockSignOutTest : public korrintest::AppLaunchTestCase {
 protected:
  void SetUp() override {
    AppLaunchTestCase::SetUp();
    KRPendingSignOut::resetForTests();
    static int serial = 0;
    email_ = QStringLiteral("forgot%1@korrin.test").arg(++serial);
    couple_ = standin_->seedCouple(email_, standin_test::md5(kPassword));
    standin_->database().change("UPDATE users SET settings = ? WHERE id = ?", {kLocked, couple_.maleId});
    const auto tokens = standin_->issueTokens(couple_.maleId);
    token_ = tokens.accessToken;
    // Signed in and locked, as the last run left it.
    const auto info = KRUserInfo::shareInfo();
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{
        {QStringLiteral("id"), couple_.maleId}, {QStringLiteral("gender"), 1}, {QStringLiteral("email"), email_}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), couple_.femaleId}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), couple_.loversId}}));
    info->setUser_settings(kLocked);
    info->setPasscode(QStringLiteral("1234"));
    ASSERT_TRUE(info->archiveToDisk());
  }

  void TearDown() override {
    standin_->service().clearFaults();
    AppLaunchTestCase::TearDown();
  }

  [[nodiscard]] bool mainIsRoot() const { return std::dynamic_pointer_cast<KRTabBarController>(root()) != nullptr; }
  [[nodiscard]] bool startIsRoot() const {
    return root() && root() == KRStartManager::shareManager()->contentViewController() &&
           !root()->presentedViewController();
  }
  [[nodiscard]] static bool lockShown() {
    return std::dynamic_pointer_cast<KRPasscodeViewController>(KRAppDelegate::topVC()) != nullptr;
  }

  void typeWrongCodes(int count) {
    korrintest::KeyboardDriver keys(window());
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(keys.type(QStringLiteral("0000")));
      advance(0.1);
    }
  }

  [[nodiscard]] int calls(const QString& method, const QString& pathEnd) const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) n += call.method == method && call.path.endsWith(pathEnd);
    return n;
  }
  [[nodiscard]] QString passcodeOnService() const {
    const auto row = standin_->database().queryOne("SELECT settings FROM users WHERE id = ?", {couple_.maleId});
    return QJsonDocument::fromJson(row->value(QStringLiteral("settings")).toString().toUtf8())
        .object()
        .value(QStringLiteral("passcode"))
        .toString();
  }
  [[nodiscard]] bool sessionEnded() const {
    const auto row = standin_->database().queryOne("SELECT revoked FROM tokens WHERE access_token = ?", {token_});
    return row && row->value(QStringLiteral("revoked")).toInt() == 1;
  }
  [[nodiscard]] static std::shared_ptr<KRUserInfo> onDisk() {
    auto stored = std::make_shared<KRUserInfo>();
    EXPECT_TRUE(stored->unarchiveFromDisk());
    return stored;
  }

  // The program dies here and starts again: nothing of this process goes on, only what is on disk is known.
  void relaunch() {
    KRPendingSignOut::resetForTests();
    KRToast::dismiss();
    if (delegate_ && delegate_->window()) delegate_->window()->setRootViewController(nullptr);
    delegate_.reset();
    fnd::Application::sharedApplication()->resetForTests();
    KRStartManager::shareManager()->reset();
    KRDrawerManager::shareManager()->reset();
    KRChatManager::resetSharedInstanceForTests();
    // Every archived field comes from the disk, as in a new process.
    const auto info = KRUserInfo::shareInfo();
    ASSERT_TRUE(info->unarchiveFromDisk());
    info->setSessionStatus(KRSessionStatus::Undecided);
    standin_->service().clearCalls();
    launch();
    fnd::Application::sharedApplication()->becomeActive();
    advance(0.1);
  }

  // The log-in page the start container shows, filled in and sent as the man.
  void signInAgain() {
    const auto pages = KRStartManager::shareManager()->viewControllers();
    ASSERT_GT(pages.size(), 1u);
    // A new launch starts on the welcome page; the form is the next one.
    KRStartManager::shareManager()->switchToIndex(1, false);
    advance(1);
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(pages[1]);
    ASSERT_NE(nav, nullptr);
    const auto login = std::dynamic_pointer_cast<KRLoginViewController>(nav->topViewController());
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(KRStartManager::shareManager()->currentViewController(), pages[1]);
    login->view()->layoutIfNeeded();
    login->usernameField()->setText(email_);
    login->passwordField()->setText(kPassword);
    ASSERT_NE(login->boyButton()->window(), nullptr);
    driver().tap(login->boyButton());
    ASSERT_TRUE(waitUntil([this] { return mainIsRoot(); }, 60));
    // The profile refresh after the switch brings the service's settings home.
    ASSERT_TRUE(waitUntil([] { return KRUserInfo::shareInfo()->user_settings().contains(QStringLiteral("passcode")); }, 60));
    advance(1);
  }

  QString email_;
  QString token_;
  standin::CoupleService::Couple couple_;
};

TEST_F(LockSignOutTest, FiveWrongCodesLeaveForTheStartPageAndTheNextSignInHasNoLock) {
  enum class Way { ClearFailsTwice, DiesAfterTheClearsAnswer, DiesBeforeTheAccountIsCleared };
  struct Case {
    const char* name;
    Way way;
  };
  const Case cases[] = {
      {"the clear fails twice before it succeeds", Way::ClearFailsTwice},
      {"the program dies after the clear's answer", Way::DiesAfterTheClearsAnswer},
      {"the program dies before the account is cleared", Way::DiesBeforeTheAccountIsCleared},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) {
      TearDown();
      SetUp();
    }
    if (c.way == Way::ClearFailsTwice) {
      auto refused = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
      refused.method = QStringLiteral("PUT");
      refused.count = 2;
      standin_->service().injectFault(refused);
    }
    if (c.way == Way::DiesAfterTheClearsAnswer) {
      // Long enough for the kill to come first; the new process's own sign-out is answered at once.
      standin_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v2/account/signout/"), 20));
    }
    launch();
    ASSERT_TRUE(lockShown());
    typeWrongCodes(5);

    // Marked on disk before anything was sent, and the account leaves the phone with the screens.
    EXPECT_EQ(onDisk()->pendingSignOuts().size(), 1);
    if (c.way == Way::DiesAfterTheClearsAnswer) {
      // The clock held: the kill comes right after the service took the clear, its sign-out still on the way.
      ASSERT_TRUE(runUntil(
          [] {
            const auto pending = onDisk()->pendingSignOuts();
            return !pending.isEmpty() && pending.first().toObject().value(QStringLiteral("cleared")).toBool();
          },
          60));
      EXPECT_EQ(passcodeOnService(), QString());
      EXPECT_FALSE(sessionEnded());
      relaunch();
      EXPECT_TRUE(startIsRoot());
    }
    if (c.way == Way::DiesBeforeTheAccountIsCleared) {
      relaunch();
      // Start page and no account from the first frame, before any profile refresh could bring the state back.
      EXPECT_TRUE(startIsRoot());
      EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
      EXPECT_EQ(calls(QStringLiteral("GET"), QStringLiteral("/profile/")), 0);
    }
    ASSERT_TRUE(waitUntil([this] { return startIsRoot(); }, 30));
    EXPECT_FALSE(lockShown());
    EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
    EXPECT_FALSE(onDisk()->isValidity());

    // The lock is off on the service first; only then does the session end, and nothing is left to do.
    ASSERT_TRUE(waitUntil([this] { return sessionEnded(); }, 120));
    EXPECT_EQ(passcodeOnService(), QString());
    if (c.way == Way::ClearFailsTwice) EXPECT_EQ(calls(QStringLiteral("PUT"), QStringLiteral("/settings/")), 3);
    ASSERT_TRUE(waitUntil([] { return !KRPendingSignOut::isPending(); }, 30));
    EXPECT_TRUE(onDisk()->pendingSignOuts().isEmpty());

    // What the next sign-in brings home is the service's code: none. In this process the form itself is used.
    if (c.way != Way::ClearFailsTwice) continue;
    signInAgain();
    EXPECT_FALSE(KRUserInfo::shareInfo()->shouldBeLocked());
    fnd::Application::sharedApplication()->resignActive();
    fnd::Application::sharedApplication()->becomeActive();
    advance(1);
    EXPECT_FALSE(lockShown());
  }
}

// The session ended on the service while the phone was away: the lock's clear is refused with it. The record
// stays, and the account's next sign-in clears the code with its new session before the profile is read.
TEST_F(LockSignOutTest, AClearRefusedWithTheEndedSessionIsSentWithTheNextSignIn) {
  for (const bool diesBeforeSignIn : {false, true}) {
    SCOPED_TRACE(diesBeforeSignIn ? "the program dies before the sign-in" : "the same process signs in");
    if (diesBeforeSignIn) {
      TearDown();
      SetUp();
    }
    launch();
    ASSERT_TRUE(lockShown());
    standin_->database().change("UPDATE tokens SET revoked = 1 WHERE access_token = ?", {token_});
    typeWrongCodes(5);
    ASSERT_TRUE(waitUntil([this] { return startIsRoot(); }, 30));
    ASSERT_TRUE(waitUntil([this] { return calls(QStringLiteral("PUT"), QStringLiteral("/settings/")) > 0; }, 60));
    advance(10);
    EXPECT_EQ(passcodeOnService(), QStringLiteral("1234"));
    const auto kept = onDisk()->pendingSignOuts();
    ASSERT_EQ(kept.size(), 1);
    // The refused token is not kept, and nothing more is sent with it.
    EXPECT_FALSE(QJsonDocument(kept).toJson().contains(token_.toUtf8()));
    EXPECT_EQ(calls(QStringLiteral("POST"), QStringLiteral("/signout/")), 0);
    EXPECT_FALSE(KRPendingSignOut::isPending());
    if (diesBeforeSignIn) {
      relaunch();
      EXPECT_TRUE(startIsRoot());
    }

    standin_->service().clearCalls();
    signInAgain();
    EXPECT_EQ(passcodeOnService(), QString());
    QStringList asked;
    for (const auto& call : standin_->service().calls()) {
      if (call.path.endsWith(QLatin1String("/settings/")) || call.path.endsWith(QLatin1String("/profile/"))) {
        asked << call.method;
      }
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first(), QStringLiteral("PUT"));
    EXPECT_EQ(asked.indexOf(QStringLiteral("GET")), 1);
    EXPECT_FALSE(KRUserInfo::shareInfo()->shouldBeLocked());
    EXPECT_TRUE(onDisk()->pendingSignOuts().isEmpty());
    fnd::Application::sharedApplication()->resignActive();
    fnd::Application::sharedApplication()->becomeActive();
    advance(1);
    EXPECT_FALSE(lockShown());
    EXPECT_TRUE(mainIsRoot());
  }
}

TEST_F(LockSignOutTest, ALockOverTheInterfaceLeavesWithItAndTakesNoMoreKeys) {
  launch();
  korrintest::KeyboardDriver keys(window());
  ASSERT_TRUE(keys.type(QStringLiteral("1234")));
  ASSERT_TRUE(waitUntil([this] { return mainIsRoot(); }, 10));
  // Away and back: the lock comes over the interface.
  fnd::Application::sharedApplication()->resignActive();
  fnd::Application::sharedApplication()->becomeActive();
  advance(1);
  ASSERT_TRUE(lockShown());
  const auto lock = std::dynamic_pointer_cast<KRPasscodeViewController>(KRAppDelegate::topVC());
  typeWrongCodes(5);
  // Keys typed while the screens change count nothing.
  (void)keys.type(QStringLiteral("00000000"));
  EXPECT_EQ(lock->failedAttempts(), 5);
  ASSERT_TRUE(waitUntil([this] { return startIsRoot(); }, 30));
  EXPECT_FALSE(lockShown());
  EXPECT_FALSE(KRToast::current().has_value());
  ASSERT_TRUE(waitUntil([this] { return sessionEnded(); }, 60));
  EXPECT_EQ(passcodeOnService(), QString());
}

TEST_F(LockSignOutTest, ALockThatStartsWithFiveKeptFailuresSignsOutWithoutAnotherGuess) {
  fnd::UserDefaults::standardUserDefaults()->setInteger(
      5, QStringLiteral("kPasscodeFailedAttempts.%1").arg(couple_.maleId));
  launch();
  korrintest::KeyboardDriver keys(window());
  (void)keys.type(QStringLiteral("1234"));
  ASSERT_TRUE(waitUntil([this] { return startIsRoot(); }, 30));
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
  ASSERT_TRUE(waitUntil([this] { return sessionEnded(); }, 60));
  EXPECT_EQ(passcodeOnService(), QString());
}

// A profile refresh that answers while the lock is up, the service's code already cleared by a sign-out the
// program did not live to finish, leaves the phone locked.
TEST_F(LockSignOutTest, ARefreshUnderTheLockNeverTakesTheLockAway) {
  standin_->database().change("UPDATE users SET settings = ? WHERE id = ?",
                              {QStringLiteral(R"({"passcode":""})"), couple_.maleId});
  launch();
  fnd::Application::sharedApplication()->becomeActive();
  ASSERT_TRUE(waitUntil([this] { return calls(QStringLiteral("GET"), QStringLiteral("/profile/")) > 0; }, 30));
  advance(2);
  EXPECT_TRUE(lockShown());
  EXPECT_EQ(KRUserInfo::shareInfo()->passcode(), QStringLiteral("1234"));
  EXPECT_TRUE(onDisk()->shouldBeLocked());
}

}  // namespace
