/*
 * Each test starts with a newly seeded couple, signed in as its male member, so requests can be
 * sent at once. SetUp empties what earlier tests recorded, hooks up the central error handler,
 * analytics and console capture, and only then seeds the couple and signs in. A test hands an API
 * object to call, which waits for an answer, or to send, which returns at once. Both give back an
 * Outcome that the request's callbacks fill in, and the remaining helpers read back alerts, toasts
 * and opened URLs.
 */
#pragma once

// A signed-in couple on the loopback couple service, with what the road shows and reports read back: the
// analytics log, the alerts (on a key window, once the test shows one), the URLs the application was asked to open.
#include "tests/Classes/AppEnvironmentForTests.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRStartSwitch.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Views/Window.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/support/AnalyticsLog.h"
#include "tests/support/TestCase.h"
#include "tests/support/UIDriver.h"

#include <QStringList>

#include <atomic>

class ServiceRoad : public korrintest::TestCase {
 protected:
  // Callbacks are counted, not flagged, so a test can tell a request that answered twice, or both
  // ways, from one that answered once.
  struct Outcome {
    int successes = 0;
    int failures = 0;
    QJsonValue data;
    fnd::Error error;
    std::optional<QJsonValue> json;
    [[nodiscard]] bool done() const { return successes + failures > 0; }
  };

  void SetUp() override {
    korrintest::TestCase::SetUp();
    standin_ = &standin_test::coupleStandin();
    // The service is not made here but reached by reference, so faults and calls left on it are
    // dropped before this test sends anything.
    standin_->service().clearFaults();
    standin_->service().clearCalls();
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    KRToast::clearHistory();
    KRStartSwitch::resetSwitchCount();
    analytics_.start();
    KRLogger::instance()->setLevel(15);
    fnd::Console::setCaptureSink([this](const QString& line) { logLines_.append(line); });

    // The counter is static, so each test seeds its own account: the first one gets 1 in both the
    // email and the text behind the password digest, the next one 2.
    static std::atomic<int> serial{0};
    email_ = QStringLiteral("couple%1@korrin.test").arg(++serial);
    password_ = standin_test::md5(QStringLiteral("secret-%1").arg(serial.load()));
    couple_ = standin_->seedCouple(email_, password_);
    signIn();
  }

  void TearDown() override {
    net::Reachability::clearSimulatedStatus();
    // The window is set only when the test called showKeyWindow. Alerts are taken down while it
    // still exists, and the interface state is reset after it is gone.
    if (roadWindow_) {
      for (const auto& alert : ui::AlertView::visibleAlerts()) alert->removeFromSuperview();
      roadWindow_.reset();
      korrintest::resetUIState();
    }
    korrintest::TestCase::TearDown();
  }

  // The account state as the sign-in screens leave it.
  void signIn() {
    auto info = KRUserInfo::shareInfo();
    // The tokens are issued for the same id that becomes "me" below, so the service and the
    // account state agree on who is signed in.
    const auto tokens = standin_->issueTokens(couple_.maleId);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"email", email_}, {"gender", 1}}));
    info->setOther(
        std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"email", email_}, {"gender", 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setPassword(QString());
    info->setSessionStatus(KRSessionStatus::SignedIn);
    info->setLastRefreshTokenTime(0);
    info->setShowForceUpdate(false);
  }

  // The callbacks share ownership of the outcome, so a reply that comes after the caller has let
  // go still has somewhere to write. Without claim the handled flag is left as it was passed in.
  std::shared_ptr<Outcome> send(const std::shared_ptr<KRHttpApi>& api, bool claim = false) {
    auto out = std::make_shared<Outcome>();
    api->requestWithSuccess(
        [out](const QJsonValue& data) {
          ++out->successes;
          out->data = data;
        },
        [out, claim](const fnd::Error& error, const std::optional<QJsonValue>& json, bool* handled) {
          ++out->failures;
          out->error = error;
          out->json = json;
          if (claim) {
            *handled = true;
          }
        });
    return out;
  }

  std::shared_ptr<Outcome> call(const std::shared_ptr<KRHttpApi>& api, bool claim = false) {
    auto out = send(api, claim);
    // Running out of time records a test failure but does not stop the test; the outcome then
    // comes back with both counts at zero.
    EXPECT_TRUE(runUntil([&] { return out->done(); }, 10));
    return out;
  }

  // A key window, so the road's alerts show as a person would see them (without one they count as dismissed).
  void showKeyWindow() {
    korrintest::resetUIState();
    roadWindow_ = std::make_shared<ui::Window>();
    roadWindow_->makeKeyAndVisible();
  }
  [[nodiscard]] static std::vector<std::shared_ptr<ui::AlertView>> alerts() { return ui::AlertView::visibleAlerts(); }
  // What the application was asked to open.
  [[nodiscard]] static QStringList openedURLs() {
    QStringList urls;
    // The default form of toString decodes most percent escapes, so expected texts are written
    // decoded, with a space and not %20.
    for (const QUrl& url : fnd::Application::sharedApplication()->openedURLs()) urls << url.toString();
    return urls;
  }

  [[nodiscard]] QStringList toastTexts() const {
    QStringList texts;
    for (const auto& shown : KRToast::history()) {
      texts.append(shown.text);
    }
    return texts;
  }

  standin::CoupleService* standin_ = nullptr;
  standin::CoupleService::Couple couple_;
  QString email_;
  QString password_;
  korrintest::AnalyticsLog analytics_;
  // Built from analytics_, so it has to stay declared after it: members are initialised in order
  // of declaration.
  korrintest::AnalyticsEvents events_{analytics_};
  std::shared_ptr<ui::Window> roadWindow_;
  QStringList logLines_;
};
