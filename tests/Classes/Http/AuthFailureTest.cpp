#include "Classes/Http/NSURLRequest+Extension.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Net/URLError.h"
#include "tests/Classes/Http/ServiceRoadFixture.h"

#include <QFile>

class AuthFailure : public ServiceRoad {
 protected:
  void SetUp() override {
    ServiceRoad::SetUp();
    showKeyWindow();
  }
  std::vector<std::shared_ptr<Outcome>> sendMany(int count) {
    std::vector<std::shared_ptr<Outcome>> outs;
    for (int i = 0; i < count; ++i) {
      outs.push_back(send(KRHttpApi::apiNoteTipsWithData({})));
    }
    // The refresh happens later than the calls were made, as it does on a running clock.
    advance(1);
    EXPECT_TRUE(
        runUntil([&] { return std::all_of(outs.begin(), outs.end(), [](const auto& o) { return o->done(); }); }, 10));
    return outs;
  }
};

TEST_F(AuthFailure, AWaveOfExpiredTokensRefreshesOnceAndEveryCallHearsOnce) {
  auto info = KRUserInfo::shareInfo();
  const QString oldToken = info->access_token();
  const int grantsBefore = standin_->refreshGrantCount();
  standin_->expireAccessTokens();
  const auto outs = sendMany(6);
  ASSERT_TRUE(runUntil([&] { return info->sessionStatus() == KRSessionStatus::SignedIn; }, 10));
  runUntil([] { return false; }, 0.1);
  for (const auto& out : outs) {
    EXPECT_EQ(out->successes, 0);
    EXPECT_EQ(out->failures, 1);
    // Calls that reach the service after the refresh carry a replaced token; they still hear once.
    EXPECT_TRUE(out->error.code == KRServerErrorCodeTokenExpired ||
                out->error.code == standin::CoupleService::kRetTokenInvalid);
    EXPECT_EQ(out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), 401);
  }
  EXPECT_EQ(standin_->refreshGrantCount(), grantsBefore + 1);
  EXPECT_NE(info->access_token(), oldToken);
  EXPECT_EQ(info->lastRefreshTokenTime(), fnd::Clock::now());
  EXPECT_EQ(events_.count(QStringLiteral("4_api_success|127.0.0.1/api/v2/note/tips/")), 6);
  EXPECT_EQ(events_.count(QStringLiteral("4_access_token_expired_occurred|")), 1);
  EXPECT_EQ(events_.count(QStringLiteral("4_access_token_expired_result|success")), 1);
  EXPECT_TRUE(toastTexts().isEmpty());
  EXPECT_TRUE(alerts().empty());

  // The new token is archived and works.
  auto restored = std::make_shared<KRUserInfo>();
  ASSERT_TRUE(restored->unarchiveFromDisk());
  EXPECT_EQ(restored->access_token(), info->access_token());
  EXPECT_EQ(call(KRHttpApi::apiNoteTipsWithData({}))->successes, 1);
  EXPECT_EQ(KRStartSwitch::switchCount(), 0);
}

TEST_F(AuthFailure, A401ForARequestBuiltBeforeTheRefreshStartsNoSecondWave) {
  auto info = KRUserInfo::shareInfo();
  standin_->expireAccessTokens();
  const auto early = KRHttpApi::apiNoteTipsWithData({});  // carries the token the refresh will replace
  advance(1);
  const auto first = call(KRHttpApi::apiNoteTipsWithData({}));
  ASSERT_TRUE(runUntil([&] { return info->sessionStatus() == KRSessionStatus::SignedIn; }, 10));
  const int grants = standin_->refreshGrantCount();
  ASSERT_GT(info->lastRefreshTokenTime(), NSURLRequest_Extension::requestTime(*early->request()));

  const auto late = call(early);
  runUntil([] { return false; }, 0.1);
  EXPECT_EQ(late->failures, 1);
  EXPECT_EQ(late->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), 401);
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedIn);
  EXPECT_EQ(standin_->refreshGrantCount(), grants);
  EXPECT_TRUE(alerts().empty());

  // A failure that carries no request at all is as old as can be.
  fnd::Error expired{kKRServerErrorDomain, KRServerErrorCodeTokenExpired, {}};
  KRApiError::handleAuthFailed(expired);
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedIn);
}

TEST_F(AuthFailure, A401ForARequestOfAnEarlierSessionLeavesTheNewOneSignedIn) {
  auto info = KRUserInfo::shareInfo();
  // Built under a session that has ended (signed out, or another account's), answered after the next sign-in.
  info->setAccess_token(QStringLiteral("ended-session"));
  const auto stale = KRHttpApi::apiNoteTipsWithData({});
  signIn();
  const auto late = call(stale);
  EXPECT_EQ(late->error.code, standin::CoupleService::kRetTokenInvalid);
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedIn);
  EXPECT_TRUE(alerts().empty());
  advance(0.5);
  EXPECT_EQ(KRStartSwitch::switchCount(), 0);

  // The same answer to a request of this session still signs it out.
  info->setAccess_token(QStringLiteral("forged"));
  call(KRHttpApi::apiNoteTipsWithData({}));
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedOut);
  EXPECT_EQ(alerts().size(), 1u);
}

TEST_F(AuthFailure, ARefreshWithoutNetworkKeepsTheSession) {
  auto info = KRUserInfo::shareInfo();
  const QString token = info->access_token();
  const QString refresh = info->refresh_token();
  standin_->expireAccessTokens();
  // The network drops just as the refresh is about to go out.
  analytics_.onEvent([](const QString& event, const QString&) {
    if (event == QLatin1String("4_access_token_expired_occurred")) {
      net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    }
  });
  const auto out = call(KRHttpApi::apiNoteTipsWithData({}));
  ASSERT_TRUE(runUntil([&] { return events_.contains(QStringLiteral("4_access_token_expired_result|failed")); }, 10));
  EXPECT_EQ(out->failures, 1);
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedIn);
  EXPECT_EQ(info->access_token(), token);
  EXPECT_EQ(info->refresh_token(), refresh);
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("无网络,请检查你的网络")});
  advance(1);
  EXPECT_EQ(KRStartSwitch::switchCount(), 0);
  EXPECT_TRUE(info->isValidity());

  // Once the network is back, the next 401 starts a new wave that succeeds.
  analytics_.onEvent([](const QString&, const QString&) {});
  net::Reachability::clearSimulatedStatus();
  advance(1);
  call(KRHttpApi::apiNoteTipsWithData({}));
  ASSERT_TRUE(runUntil([&] { return info->access_token() != token; }, 10));
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedIn);
}

TEST_F(AuthFailure, ARefusedRefreshSignsOutAfterHalfASecond) {
  auto info = KRUserInfo::shareInfo();
  standin_->expireAccessTokens();
  info->setRefresh_token(QStringLiteral("not-a-refresh-token"));
  call(KRHttpApi::apiNoteTipsWithData({}));
  ASSERT_TRUE(runUntil([&] { return !toastTexts().isEmpty(); }, 10));
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("认证失败,注销中...")});
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedOut);
  EXPECT_EQ(KRStartSwitch::switchCount(), 0);
  advance(0.5);
  EXPECT_EQ(KRStartSwitch::switchCount(), 1);
  EXPECT_FALSE(info->isValidity());
  EXPECT_TRUE(info->access_token().isNull());
  EXPECT_TRUE(events_.contains(QStringLiteral("4_access_token_expired_result|failed")));
}

TEST_F(AuthFailure, ARejectedTokenShowsTheServersTextThenSignsOut) {
  auto info = KRUserInfo::shareInfo();
  info->setAccess_token(QStringLiteral("forged"));
  // The caller cannot claim a 401 away from the authentication handling.
  const auto out = call(KRHttpApi::apiNoteTipsWithData({}), true);
  EXPECT_EQ(out->error.code, standin::CoupleService::kRetTokenInvalid);
  ASSERT_EQ(alerts().size(), 1u);
  const auto alert = alerts()[0];
  EXPECT_EQ(alert->title(), QStringLiteral("提示"));
  EXPECT_EQ(alert->message(), QStringLiteral("登录信息无效,请重新登录"));
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), QStringLiteral("确定"));
  EXPECT_EQ(info->sessionStatus(), KRSessionStatus::SignedOut);

  // Further 401s while the first is being handled change nothing.
  call(KRHttpApi::apiNoteTipsWithData({}));
  EXPECT_EQ(alerts().size(), 1u);

  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("注销中...")});
  advance(0.5);
  EXPECT_EQ(KRStartSwitch::switchCount(), 1);
}

TEST_F(AuthFailure, AnyOther401CodeSignsOutAtOnce) {
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/note/tips/"), 401, 0));
  call(KRHttpApi::apiNoteTipsWithData({}));
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("认证失败,注销中...")});
  EXPECT_TRUE(alerts().empty());
  advance(0.5);
  EXPECT_EQ(KRStartSwitch::switchCount(), 1);
  EXPECT_EQ(KRUserInfo::shareInfo()->sessionStatus(), KRSessionStatus::SignedOut);
}

TEST_F(AuthFailure, NoLogLineCarriesATokenPasswordOrSecret) {
  auto info = KRUserInfo::shareInfo();
  info->setPassword(password_);
  const auto signin = call(KRHttpApi::apiAuth());
  ASSERT_EQ(signin->successes, 1);
  const QString issued = signin->data[QStringLiteral("token")][QStringLiteral("access_token")].toString();
  const QString issuedRefresh = signin->data[QStringLiteral("token")][QStringLiteral("refresh_token")].toString();
  info->setAccess_token(issued);
  info->setRefresh_token(issuedRefresh);
  info->setPassword(QString());

  call(KRHttpApi::apiFeedCollectionWithData({{"page", "1"}}));
  call(KRHttpApi::apiChangePassword({{"old_password", password_}, {"new_password", standin_test::md5("next")}}));
  call(
      KRHttpApi::apiBindThirdAccount({{"uid", "u"}, {"platform", "qq"}, {"third_token", "tt-secret"}, {"ukey", "uk"}}));
  call(KRHttpApi::apiRetryImRegisterWithID(couple_.maleId));  // the reply holds the chat password
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/note/tips/"), 400, 1, "x"));
  call(KRHttpApi::apiNoteTipsWithData({}));
  standin_->expireAccessTokens();
  call(KRHttpApi::apiNoteTipsWithData({}));
  ASSERT_TRUE(runUntil([&] { return info->access_token() != issued; }, 10));
  runUntil([] { return false; }, 0.1);

  const QString all = logLines_.join(QLatin1Char('\n'));
  ASSERT_FALSE(logLines_.isEmpty());
  EXPECT_TRUE(all.contains(QStringLiteral("***")));
  for (const QString& secret :
       {issued, issuedRefresh, info->access_token(), info->refresh_token(), password_, standin_test::md5("next"),
        KRAppConfiguration::clientSecret(), QStringLiteral("tt-secret")}) {
    EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
  }
  const auto imPassword = standin_->userRow(couple_.maleId)->value(QStringLiteral("im_pwd")).toString();
  EXPECT_FALSE(all.contains(imPassword));
}
