#include "Platform/Net/URLError.h"
#include "tests/Classes/Http/ServiceRoadFixture.h"

namespace {

const QString kTips = QStringLiteral("/api/v2/note/tips/");

}  // namespace

class Envelope : public ServiceRoad {
 protected:
  void SetUp() override {
    ServiceRoad::SetUp();
    showKeyWindow();
  }
};

TEST_F(Envelope, RepliesMapToDataOrOneServerErrorAndItsToast) {
  struct Case {
    const char* name;
    std::optional<standin::Fault> fault;
    bool success;
    long long code;
    int status;
    QString description;
    QString toast;  // empty: none
  };
  const Case cases[] = {
      {"plain success", std::nullopt, true, 0, 0, {}, {}},
      {"ret set inside a 200", standin::Fault::retWithNullData(kTips, 1, QStringLiteral("未完成")), false, 1, 200,
       QStringLiteral("未完成"), QStringLiteral("抽风中..")},
      {"body is not JSON", standin::Fault::malformedJSON(kTips), false, 0, 200, {}, QStringLiteral("抽风中..")},
      {"400 shows the server's text", standin::Fault::httpStatus(kTips, 400, 10002, QStringLiteral("参数错误")), false,
       10002, 400, QStringLiteral("参数错误"), QStringLiteral("参数错误")},
      {"403 shows the server's text", standin::Fault::httpStatus(kTips, 403, 10003, QStringLiteral("无权访问")), false,
       10003, 403, QStringLiteral("无权访问"), QStringLiteral("无权访问")},
      {"500", standin::Fault::httpStatus(kTips, 500, 500, QStringLiteral("boom")), false, 500, 500,
       QStringLiteral("boom"), QStringLiteral("阿笺有点忙,请稍后再试")},
      {"404", standin::Fault::httpStatus(kTips, 404, 0, QStringLiteral("页面不存在")), false, 0, 404,
       QStringLiteral("页面不存在"), QStringLiteral("抽风中..")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KRToast::clearHistory();
    events_.clear();
    if (c.fault) {
      standin_->service().injectFault(*c.fault);
    }
    const auto out = call(KRHttpApi::apiNoteTipsWithData({}));
    EXPECT_EQ(out->successes, c.success ? 1 : 0);
    EXPECT_EQ(out->failures, c.success ? 0 : 1);
    if (c.success) {
      EXPECT_TRUE(out->data.isArray());
      EXPECT_TRUE(toastTexts().isEmpty());
      EXPECT_EQ(events_.value(0), QStringLiteral("4_api_success|127.0.0.1/api/v2/note/tips/"));
      continue;
    }
    EXPECT_EQ(out->error.domain, kKRServerErrorDomain);
    EXPECT_EQ(out->error.code, c.code);
    EXPECT_EQ(out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), c.status);
    EXPECT_EQ(out->error.localizedDescription(), c.description);
    EXPECT_EQ(out->error.userInfo.contains(fnd::kLocalizedDescriptionKey), !c.description.isEmpty());
    EXPECT_TRUE(out->error.userInfo.value(fnd::kURLErrorFailingURLErrorKey).toUrl().path().endsWith(kTips));
    EXPECT_EQ(toastTexts(), QStringList{c.toast});
    EXPECT_EQ(events_.value(0), QStringLiteral("4_api_fail|%1 127.0.0.1/api/v2/note/tips/").arg(c.code));
  }
}

TEST_F(Envelope, AClaimedFailureKeepsTheCentralHandlerOut) {
  standin_->service().injectFault(standin::Fault::httpStatus(kTips, 400, 10002, QStringLiteral("参数错误")));
  const auto out = call(KRHttpApi::apiNoteTipsWithData({}), true);
  EXPECT_EQ(out->failures, 1);
  EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(Envelope, TransportFailuresKeepTheirCodesAndToasts) {
  // No network.
  net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
  auto offline = call(KRHttpApi::apiNoteTipsWithData({}));
  EXPECT_EQ(offline->error.domain, fnd::kURLErrorDomain);
  EXPECT_EQ(offline->error.code, net::kURLErrorNotConnectedToInternet);
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("无网络,请检查你的网络")});
  net::Reachability::clearSimulatedStatus();

  // Nobody listening on the port.
  standin_test::RefusingPort closed;
  KRToast::clearHistory();
  KRHttpClient elsewhere(closed.hostAndPort(), false);
  auto refused = call(std::make_shared<KRHttpApi>(elsewhere.requestWithMethod("GET", kTips, QJsonObject())));
  EXPECT_EQ(refused->error.code, net::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(refused->error.userInfo.contains(fnd::kStringEncodingErrorKey));
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("连接不到服务器")});

  // A time-out on the program's clock: no toast, and the one showing goes away.
  KRToast::clearHistory();
  KRToast::showStatusWithString(QStringLiteral("加载中"));
  standin_->service().injectFault(standin::Fault::delay(kTips, 3.0));
  auto late = send(KRHttpApi::apiNoteTipsWithData({}));
  runUntil([] { return false; }, 0.2);
  EXPECT_FALSE(late->done());
  advance(KRHttpApi::kTimeoutInterval);
  ASSERT_TRUE(runUntil([&] { return late->done(); }, 5));
  EXPECT_EQ(late->error.code, net::kURLErrorTimedOut);
  EXPECT_FALSE(KRToast::current().has_value());
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("加载中")});
}

TEST_F(Envelope, TheForcedUpdateAlertNeverStacks) {
  standin_->service().injectFault(standin::Fault::httpStatus(kTips, 400, 99990, QStringLiteral("too old")));
  standin_->service().injectFault(standin::Fault::httpStatus(kTips, 400, 99990, QStringLiteral("too old")));
  call(KRHttpApi::apiNoteTipsWithData({}));
  call(KRHttpApi::apiNoteTipsWithData({}));
  ASSERT_EQ(alerts().size(), 1u);
  const auto alert = alerts()[0];
  EXPECT_EQ(alert->title(), QStringLiteral("提示"));
  EXPECT_EQ(alert->message(), QStringLiteral("您目前的版本太低啦，更新到最新的高大上版本吧！"));
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), QStringLiteral("去AppStore更新"));
  EXPECT_TRUE(toastTexts().isEmpty());
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(KRUserInfo::shareInfo()->showForceUpdate());
  EXPECT_EQ(openedURLs(), QStringList{KRAppConfiguration::appStoreURL()});
}

TEST_F(Envelope, ACallThatCannotBeMadeFailsOnceLaterWithoutTheCentralHandler) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<KRHttpApi>()> make;
    QString logged;
  };
  const Case cases[] = {
      {"note without id", [] { return KRHttpApi::apiNoteSingleWithData({}, "DELETE"); }, "note_id_requried"},
      {"comment without id", [] { return KRHttpApi::apiCommentSingleWithData({}, "DELETE", 5); },
       "comment_id_requried"},
      {"anniversary without id", [] { return KRHttpApi::apiFavoriteSingleWithData({}, "GET"); }, "id_requried"},
      {"id that walks up",
       [] {
         return KRHttpApi::apiUserWithData({{"id", "../1"}}, "PUT");
       },
       "id_requried"},
      {"id with a slash",
       [] {
         return KRHttpApi::apiNoteSingleWithData({{"id", "1/../2"}}, "GET");
       },
       "note_id_requried"},
      {"negative id",
       [] {
         return KRHttpApi::apiDatingWithData({{"dating_id", -3}}, "DELETE");
       },
       "dating_id_requried"},
      {"note id not decimal", [] { return KRHttpApi::apiCommentCollectionWithData({}, "12a"); }, "note_id_requried"},
      {"empty code", [] { return KRHttpApi::apiQRNoteSaveWithCode(""); }, "code_requried"},
      {"dot-dot code", [] { return KRHttpApi::apiQRNoteSaveWithCode(".."); }, "code_requried"},
      {"dot code", [] { return KRHttpApi::apiQRNoteSaveWithCode("."); }, "code_requried"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logLines_.clear();
    standin_->service().clearCalls();
    const auto api = c.make();
    EXPECT_FALSE(api->request().has_value());
    auto out = send(api);
    EXPECT_FALSE(out->done());  // never from inside the caller
    drainMainQueue();
    EXPECT_EQ(out->failures, 1);
    EXPECT_EQ(out->error.domain, kKRServerErrorDomain);
    EXPECT_EQ(out->error.code, 0);
    EXPECT_FALSE(out->error.userInfo.contains(fnd::kStringEncodingErrorKey));
    runUntil([] { return false; }, 0.05);
    EXPECT_EQ(out->failures, 1);
    EXPECT_TRUE(standin_->service().calls().empty());
    EXPECT_TRUE(logLines_.join('\n').contains(c.logged));
  }
  EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(Envelope, AScannedCodeStaysOnePathSegment) {
  const auto out = call(KRHttpApi::apiQRNoteSaveWithCode(QStringLiteral("a/../b?c#d")), true);
  const auto calls = standin_->service().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, QStringLiteral("/api/v2/qrcode/qrnote/a%2F..%2Fb%3Fc%23d/save/"));
  EXPECT_EQ(out->error.code, standin::CoupleService::kRetNotFound);

  const auto saved = call(KRHttpApi::apiQRNoteSaveWithCode(QStringLiteral("demo")));
  ASSERT_EQ(saved->successes, 1);
  EXPECT_EQ(saved->data[QStringLiteral("user_id")].toInteger(), couple_.maleId);
}
