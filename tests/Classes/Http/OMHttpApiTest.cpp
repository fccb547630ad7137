#include "Classes/Http/NSURLRequest+Extension.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "tests/standin/community/CommunityRoad.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QString kGET = QStringLiteral("GET");
const QString kPOST = QStringLiteral("POST");
const QString kPUT = QStringLiteral("PUT");
const QString kDELETE = QStringLiteral("DELETE");

struct Row {
  const char* builder;
  std::function<std::shared_ptr<KRHttpApi>()> make;
  QString method;
  QString path;
  QJsonObject params;  // the caller's, sent exactly
  bool succeeds = true;
};

bool inQuery(const QString& method) { return method == kGET || method == kDELETE; }

// What the request carries, as the stand-in would read it.
QJsonObject sentParams(const net::URLRequest& request) {
  if (inQuery(request.httpMethod())) {
    QJsonObject out;
    for (const auto& [key, value] : QUrlQuery(request.url()).queryItems(QUrl::FullyDecoded)) {
      out.insert(key, value);
    }
    return out;
  }
  return QJsonDocument::fromJson(request.httpBody()).object();
}

// Query values travel as text.
QJsonValue asSent(const QString& method, const QJsonValue& value) {
  return inQuery(method) ? QJsonValue(value.toVariant().toString()) : value;
}

QString expectedUdkey(const QString& udid) {
  const QString salt = KRAppConfiguration::string(QStringLiteral("community_service"), QStringLiteral("request_salt"));
  return QString::fromLatin1(
      QCryptographicHash::hash(("omela:" + salt + "_" + udid).toUtf8(), QCryptographicHash::Md5).toHex().left(6));
}

}  // namespace

class CommunityCalls : public CommunityRoad {};

TEST_F(CommunityCalls, EveryCallSendsItsMethodPathAndParametersAndTheServiceReceivesThemExactly) {
  const qint64 me = seedCommunityUser();
  auto& db = community_->database();
  const qint64 now = standin::CommunityService::nowSeconds();
  const qint64 myTree = db.insert(
      "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
      "VALUES(2, ?, '我自己的一棵小树', '内容', ?, ?)",
      {me, now, now});
  const qint64 myBud = db.insert(
      "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(1, ?, '我的芽', 9, ?)", {me, now});
  const qint64 mySub = db.insert(
      "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(1, ?, '我的小芽', ?)", {me, now});
  const QJsonObject nickname{{"lover_mark_prefix", "阿禾"}, {"lover_mark_postfix", "小树"}};
  const QJsonObject planting{{"title", "一棵新种下的小树苗"},  {"owner_block_id", 1},
                             {"content", "今天天气很好"},      {"post_resource_type", 2},
                             {"image_hosts", "[\"h\",\"h\"]"}, {"image_paths", "[\"a.jpg\",\"b.jpg\"]"},
                             {"image_widths", "[640,480]"},    {"image_heights", "[480,640]"}};
  const QJsonObject bud{{"to_post_id", 1}, {"content", "写一句回复"}, {"comment_resource_type", 0}, {"at_lover", 0}};
  const std::vector<Row> rows = {
      {"apiBanner", [] { return OMHttpApi::apiBanner(); }, kGET, "/api/v3/banner/homepage/", {}},
      {"apiGroveCollection", [] { return OMHttpApi::apiGroveCollection(); }, kGET, "/api/v3/block/", {}},
      {"apiMessageWithData",
       [] {
         return OMHttpApi::apiMessageWithData({{"timestamp", 1400000000}});
       },
       kGET,
       "/api/v3/message/",
       {{"timestamp", 1400000000}}},
      {"apiUserWithData POST", [=] { return OMHttpApi::apiUserWithData(nickname, kPOST); }, kPOST, "/api/v3/user/",
       nickname},
      {"apiUserWithData GET", [] { return OMHttpApi::apiUserWithData({}, kGET); }, kGET, "/api/v3/user/profile/", {}},
      {"apiUserWithData PUT",
       [=] {
         QJsonObject p = nickname;
         p.insert("id", me);
         return OMHttpApi::apiUserWithData(p, kPUT);
       },
       kPUT, QStringLiteral("/api/v3/user/%1/").arg(me),
       QJsonObject{{"id", me}, {"lover_mark_prefix", "阿禾"}, {"lover_mark_postfix", "小树"}}},
      {"apiGroveSingleWithData GET",
       [] {
         return OMHttpApi::apiGroveSingleWithData({{"id", 1}, {"click", "none"}, {"cindex", 0}}, kGET);
       },
       kGET,
       "/api/v3/block/1/",
       {{"id", 1}, {"click", "none"}, {"cindex", 0}}},
      {"apiGroveSingleWithData POST",
       [] {
         return OMHttpApi::apiGroveSingleWithData({{"name", "x"}}, kPOST);
       },
       kPOST,
       "/api/v3/block/",
       {{"name", "x"}},
       false},
      {"apiTreeSingleWithData POST", [=] { return OMHttpApi::apiTreeSingleWithData(planting, kPOST); }, kPOST,
       "/api/v3/post/", planting},
      {"apiTreeSingleWithData GET",
       [] {
         return OMHttpApi::apiTreeSingleWithData({{"id", 1}, {"click", "grove"}, {"cindex", 2}}, kGET);
       },
       kGET,
       "/api/v3/post/1/",
       {{"id", 1}, {"click", "grove"}, {"cindex", 2}}},
      {"apiTreeCollectionWithData",
       [] {
         return OMHttpApi::apiTreeCollectionWithData({{"page", "1"},
                                                      {"limit", 10},
                                                      {"order_by", "-last_reply_timestamp"},
                                                      {"owner_block_id", 1},
                                                      {"last_reply_timestamp_lt", 4000000000LL}});
       },
       kGET,
       "/api/v3/post/",
       {{"page", "1"},
        {"limit", 10},
        {"order_by", "-last_reply_timestamp"},
        {"owner_block_id", 1},
        {"last_reply_timestamp_lt", 4000000000LL}}},
      {"apiBudSingleWithData POST", [=] { return OMHttpApi::apiBudSingleWithData(bud, kPOST); }, kPOST,
       "/api/v3/comment/", bud},
      {"apiBudSingleWithData GET",
       [] {
         return OMHttpApi::apiBudSingleWithData({{"id", 1}}, kGET);
       },
       kGET,
       "/api/v3/comment/1/",
       {{"id", 1}}},
      {"apiBudCollectionWithData",
       [] {
         return OMHttpApi::apiBudCollectionWithData({{"page", "1"},
                                                     {"limit", "10"},
                                                     {"to_post_id", 1},
                                                     {"with_sub", "1"},
                                                     {"order_by", "create_timestamp"},
                                                     {"with_top", 1},
                                                     {"create_timestamp_gte", 0},
                                                     {"id_gt", 0}});
       },
       kGET,
       "/api/v3/comment/",
       {{"page", "1"},
        {"limit", "10"},
        {"to_post_id", 1},
        {"with_sub", "1"},
        {"order_by", "create_timestamp"},
        {"with_top", 1},
        {"create_timestamp_gte", 0},
        {"id_gt", 0}}},
      {"apiSubBudSingleWithData POST",
       [] {
         return OMHttpApi::apiSubBudSingleWithData({{"to_comment_id", 1}, {"content", "小芽"}}, kPOST);
       },
       kPOST,
       "/api/v3/subcomment/",
       {{"to_comment_id", 1}, {"content", "小芽"}}},
      {"apiSubBudCollectionWithData",
       [] {
         return OMHttpApi::apiSubBudCollectionWithData(
             {{"page", "1"}, {"limit", 10}, {"to_comment_id", 1}, {"order_by", "create_timestamp"}});
       },
       kGET,
       "/api/v3/subcomment/",
       {{"page", "1"}, {"limit", 10}, {"to_comment_id", 1}, {"order_by", "create_timestamp"}}},
      {"apiCollectTreeWithData POST",
       [] {
         return OMHttpApi::apiCollectTreeWithData({{"post_id", 1}}, kPOST);
       },
       kPOST,
       "/api/v2/collection/post/",
       {{"post_id", 1}}},
      {"apiCollectTreeWithData DELETE",
       [] {
         return OMHttpApi::apiCollectTreeWithData({{"post_id", 1}}, kDELETE);
       },
       kDELETE,
       "/api/v2/collection/post/",
       {{"post_id", 1}}},
      {"apiReportResourceWithData",
       [] {
         return OMHttpApi::apiReportResourceWithData(
             {{"accused_type", "1"}, {"accused_obj_id", 1}, {"reason", "广告信息"}});
       },
       kPOST,
       "/api/v2/accusation/",
       {{"accused_type", "1"}, {"accused_obj_id", 1}, {"reason", "广告信息"}}},
      {"apiMyBudWithData",
       [=] {
         return OMHttpApi::apiMyBudWithData(
             {{"page", "1"}, {"limit", 10}, {"order_by", "-create_timestamp"}, {"owner_user_id", me}});
       },
       kGET,
       "/api/v3/all_comment/",
       {{"page", "1"}, {"limit", 10}, {"order_by", "-create_timestamp"}, {"owner_user_id", me}}},
      {"apiMyScoreWithData", [] { return OMHttpApi::apiMyScoreWithData({}); }, kGET, "/api/v2/credit/", {}},
      {"apiRankListWithData",
       [] {
         return OMHttpApi::apiRankListWithData({{"block_id", 1}});
       },
       kGET,
       "/api/v2/rank/credit/block/",
       {{"block_id", 1}}},
      {"apiRecommendWithData",
       [] {
         return OMHttpApi::apiRecommendWithData({{"limit", 10}});
       },
       kGET,
       "/api/v3/post/recommend/",
       {{"limit", 10}}},
      {"apiAppealWithData",
       [] {
         return OMHttpApi::apiAppealWithData({{"bird_id", "3"}, {"reason", "我没有违规"}});
       },
       kPOST,
       "/api/v2/appeal/",
       {{"bird_id", "3"}, {"reason", "我没有违规"}}},
      {"apiPraiseWithData POST",
       [] {
         return OMHttpApi::apiPraiseWithData({{"comment_id", 1}}, kPOST);
       },
       kPOST,
       "/api/v2/praise/comment/",
       {{"comment_id", 1}}},
      {"apiPraiseWithData DELETE",
       [] {
         return OMHttpApi::apiPraiseWithData({{"comment_id", 1}}, kDELETE);
       },
       kDELETE,
       "/api/v2/praise/comment/",
       {{"comment_id", 1}}},
      {"apiTreeSearchWithData",
       [] {
         return OMHttpApi::apiTreeSearchWithData({{"key", "见面"}, {"owner_block_id", 1}});
       },
       kPOST,
       "/api/v3/post/search/",
       {{"key", "见面"}, {"owner_block_id", 1}}},
      {"apiTreeSingleWithData DELETE",
       [=] {
         return OMHttpApi::apiTreeSingleWithData({{"id", myTree}}, kDELETE);
       },
       kDELETE,
       QStringLiteral("/api/v3/post/%1/").arg(myTree),
       {{"id", myTree}}},
      {"apiBudSingleWithData DELETE",
       [=] {
         return OMHttpApi::apiBudSingleWithData({{"id", myBud}}, kDELETE);
       },
       kDELETE,
       QStringLiteral("/api/v3/comment/%1/").arg(myBud),
       {{"id", myBud}}},
      {"apiSubBudSingleWithData DELETE",
       [=] {
         return OMHttpApi::apiSubBudSingleWithData({{"id", mySub}}, kDELETE);
       },
       kDELETE,
       QStringLiteral("/api/v3/subcomment/%1/").arg(mySub),
       {{"id", mySub}}},
  };
  const QString token = KRUserInfo::shareInfo()->access_token();
  const QString udid = KRHttpClient::udid();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.builder);
    const auto api = row.make();
    ASSERT_TRUE(api && api->request());
    const net::URLRequest& request = *api->request();
    EXPECT_EQ(request.httpMethod(), row.method);
    EXPECT_EQ(request.url().authority(), community_->hostAndPort());
    EXPECT_EQ(request.url().path(), row.path);
    EXPECT_EQ(request.timeoutInterval(), 10.0);

    QJsonObject expected;
    for (auto it = row.params.begin(); it != row.params.end(); ++it) {
      expected.insert(it.key(), asSent(row.method, it.value()));
    }
    expected.insert("access_token", token);
    expected.insert("via", "korrin");
    if (row.method == kPOST) {
      expected.insert("udid", udid);
      expected.insert("udkey", expectedUdkey(udid));
    }
    const QJsonObject sent = sentParams(request);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(QJsonDocument::fromJson(NSURLRequest_Extension::params(request).toUtf8()).object().keys(),
              expected.keys());

    community_->service().clearCalls();
    const auto out = call(api, true);
    EXPECT_EQ(out->successes, row.succeeds ? 1 : 0) << out->error.localizedDescription().toStdString();
    const auto calls = community_->service().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, row.method);
    EXPECT_EQ(calls[0].path, row.path);
    EXPECT_EQ(inQuery(row.method) ? calls[0].query : calls[0].body, sent);
  }
}

TEST_F(CommunityCalls, DecorationFollowsTheMethodAndOnlyTheServicesOwnHosts) {
  const auto params = [](const std::shared_ptr<KRHttpApi>& api) { return sentParams(*api->request()); };
  // A caller's via is replaced; its udid is replaced on POST only; a lower-case "post" is not a POST.
  const QJsonObject mine{{"via", "other"}, {"udid", "mine"}, {"udkey", "abc"}, {"post_id", 3}};
  const auto post = params(OMHttpApi::apiCollectTreeWithData(mine, kPOST));
  EXPECT_EQ(post.value("via"), "korrin");
  EXPECT_EQ(post.value("udid"), KRHttpClient::udid());
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{6}$").match(post.value("udkey").toString()).hasMatch());
  for (const QString& method : {kDELETE, QStringLiteral("post")}) {
    SCOPED_TRACE(method.toStdString());
    const auto other = params(OMHttpApi::apiCollectTreeWithData(mine, method));
    EXPECT_EQ(other.value("via"), "korrin");
    EXPECT_EQ(other.value("udid"), "mine");
    EXPECT_EQ(other.value("udkey"), "abc");
  }
  // The udkey depends on the udid alone.
  EXPECT_EQ(OMHttpClient::udkeyForUdid(QStringLiteral("ios_X")), expectedUdkey(QStringLiteral("ios_X")));
  EXPECT_EQ(params(OMHttpApi::apiAppealWithData({})).value("udkey"), post.value("udkey"));

  // Without a token the caller's own stays; another host gets nothing added, as a form.
  KRUserInfo::shareInfo()->setAccess_token(QString());
  EXPECT_FALSE(params(OMHttpApi::apiBanner()).contains("access_token"));
  EXPECT_EQ(params(OMHttpApi::apiMessageWithData({{"access_token", "given"}})).value("access_token"), "given");
  OMHttpClient elsewhere(QStringLiteral("api.omela.example.org"), false);
  signIn();
  const auto plain = elsewhere.requestWithMethod(kPOST, "/api/v2/appeal/", QJsonObject{{"reason", "r"}});
  EXPECT_EQ(QString::fromUtf8(plain.httpBody()), "reason=r");
  EXPECT_FALSE(plain.valueForHTTPHeaderField("Content-type").contains("json"));

  // Legal hosts match letter for letter.
  const QString host = OMHttpClient::domainArray().value(0);
  EXPECT_EQ(OMHttpClient::domainArray().size(), 3);
  EXPECT_TRUE(OMHttpClient::isLegalDomain(host));
  for (const QString& near :
       {QStringLiteral("LAB.OMELA.TEST"), QStringLiteral("lab.omela.test."), QStringLiteral("http://lab.omela.test"),
        QStringLiteral("lab.omela.test:80"), QString()}) {
    EXPECT_FALSE(OMHttpClient::isLegalDomain(near)) << near.toStdString();
  }
  EXPECT_TRUE(OMHttpClient::isLegalDomain(QStringLiteral("lab.omela.test")));
}

TEST_F(CommunityCalls, AnItemCallWithoutADecimalIdSendsNothingAndFailsOnce) {
  const std::vector<QJsonValue> ids = {QJsonValue::Undefined, QJsonValue("12 or 1=1"), QJsonValue("1/../2"),
                                       QJsonValue(""), QJsonValue(-3)};
  for (const auto& id : ids) {
    SCOPED_TRACE(QJsonDocument(QJsonObject{{"id", id}}).toJson().toStdString());
    QJsonObject data;
    if (!id.isUndefined()) {
      data.insert("id", id);
    }
    for (const auto& api :
         {OMHttpApi::apiTreeSingleWithData(data, kDELETE), OMHttpApi::apiBudSingleWithData(data, kGET),
          OMHttpApi::apiSubBudSingleWithData(data, kDELETE), OMHttpApi::apiUserWithData(data, kPUT),
          OMHttpApi::apiGroveSingleWithData(data, kGET)}) {
      EXPECT_FALSE(api->request().has_value());
      const auto out = call(api);
      EXPECT_EQ(out->failures, 1);
      EXPECT_EQ(out->error.domain, kOMServerErrorDomain);
    }
  }
  runUntil([] { return false; }, 0.1);
  EXPECT_TRUE(community_->service().calls().empty());
  EXPECT_TRUE(toastTexts().isEmpty());
  // Text of digits counts as an id.
  EXPECT_EQ(OMHttpApi::apiTreeSingleWithData({{"id", "17"}}, kGET)->request()->url().path(), "/api/v3/post/17/");
}

TEST_F(CommunityCalls, RepliesMapToDataOrOneCommunityErrorAndItsToast) {
  const QString path = QStringLiteral("/api/v3/banner/homepage/");
  struct Case {
    const char* name;
    std::optional<standin::Fault> fault;
    bool success;
    long long code;
    int status;
    QString description;
    QString toast;
  };
  const Case cases[] = {
      {"plain success", std::nullopt, true, 0, 0, {}, {}},
      {"ret set inside a 200", standin::Fault::retWithNullData(path, 30001, QStringLiteral("未完成")), false, 30001,
       200, QStringLiteral("未完成"), QStringLiteral("抽风中..")},
      {"body is not JSON", standin::Fault::malformedJSON(path), false, 0, 200, {}, QStringLiteral("抽风中..")},
      {"400 shows the server's text", standin::Fault::httpStatus(path, 400, 30006, QStringLiteral("参数错误")), false,
       30006, 400, QStringLiteral("参数错误"), QStringLiteral("参数错误")},
      {"403 shows the server's text", standin::Fault::httpStatus(path, 403, 30005, QStringLiteral("无权操作")), false,
       30005, 403, QStringLiteral("无权操作"), QStringLiteral("无权操作")},
      {"500", standin::Fault::httpStatus(path, 500, 500, QStringLiteral("boom")), false, 500, 500,
       QStringLiteral("boom"), QStringLiteral("阿笺有点忙,请稍后再试")},
  };
  const QString label = community_->hostAndPort().section(':', 0, 0) + "/api/v3/banner/homepage";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KRToast::clearHistory();
    events_.clear();
    if (c.fault) {
      community_->service().injectFault(*c.fault);
    }
    const auto out = call(OMHttpApi::apiBanner());
    EXPECT_EQ(out->successes, c.success ? 1 : 0);
    EXPECT_EQ(out->failures, c.success ? 0 : 1);
    if (c.success) {
      EXPECT_TRUE(out->data.toObject().value("banners").isArray());
      EXPECT_TRUE(toastTexts().isEmpty());
      EXPECT_EQ(events_.value(0), "4_api_success|" + label);
      continue;
    }
    EXPECT_EQ(out->error.domain, kOMServerErrorDomain);
    EXPECT_EQ(out->error.code, c.code);
    EXPECT_EQ(out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), c.status);
    EXPECT_EQ(out->error.localizedDescription(), c.description);
    EXPECT_TRUE(out->error.userInfo.value(fnd::kURLErrorFailingURLErrorKey).toUrl().path().endsWith(path));
    EXPECT_EQ(toastTexts(), QStringList{c.toast});
    EXPECT_EQ(events_.value(0), QStringLiteral("4_api_fail|%1 %2").arg(c.code).arg(label));
  }
}

TEST_F(CommunityCalls, AnExpiredTokenGoesToTheAuthenticationHandlingNotTheToast) {
  standin_->expireAccessTokens();
  const auto out = call(OMHttpApi::apiGroveCollection(), true);
  EXPECT_EQ(out->failures, 1);
  EXPECT_EQ(out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), 401);
  EXPECT_EQ(out->error.code, standin::CoupleService::kRetTokenExpired);
  EXPECT_TRUE(events_.value(0).startsWith("4_api_success|"));
  // The refresh ran on the couple service, and its answer is in before the next test signs in.
  EXPECT_TRUE(runUntil([&] { return standin_->refreshGrantCount() > 0; }, 5));
  EXPECT_TRUE(runUntil([] { return KRUserInfo::shareInfo()->sessionStatus() == KRSessionStatus::SignedIn; }, 5));
}

TEST_F(CommunityCalls, PathSchemaNamesIdsByPlaceWithoutTheTrailingSlash) {
  EXPECT_EQ(OMHttpApi::apiUserWithData({}, kGET)->path_schema(), "/api/v3/user/profile");
  EXPECT_EQ(OMHttpApi::apiTreeSingleWithData({{"id", 12}}, kGET)->path_schema(), "/api/v3/post/id");
  EXPECT_EQ(OMHttpApi::apiBudSingleWithData({{"id", 5731}}, "DELETE")->path_schema(), "/api/v3/comment/id");
  EXPECT_EQ(OMHttpApi::apiRankListWithData({{"block_id", 5}})->path_schema(), "/api/v2/rank/credit/block");
}

class ReportSheet : public CommunityScreen {};

TEST_F(ReportSheet, AReasonSendsTheReportAndCancelSendsNothing) {
  seedCommunityUser();
  struct Case {
    int kind;
    qint64 id;
    QString reason;
    QString toast;
  };
  const Case cases[] = {
      {1, 1, QStringLiteral("广告信息"), QStringLiteral("举报成功")},
      {2, 1, QStringLiteral("人身攻击"), QStringLiteral("举报成功")},
      {3, 1, QStringLiteral("无关内容"), QStringLiteral("举报成功")},
      {2, 999999, QStringLiteral("情色话题"), QStringLiteral("举报失败")},  // gone meanwhile: claimed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason.toStdString());
    community_->service().clearCalls();
    KRToast::clearHistory();
    events_.clear();
    OMHttpClient::reportResource(c.kind, c.id, true);
    advance(0.5);
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(ui::ActionSheet::visibleSheets()[0]->title(), QStringLiteral("举报树芽，请长按相关树芽"));
    EXPECT_EQ(ui::ActionSheet::visibleSheets()[0]->cancelButtonIndex(), 4);
    ASSERT_TRUE(driver_->tapAlertButton(c.reason));
    ASSERT_TRUE(runUntil([&] { return toastTexts().size() >= 2; }, 10));
    EXPECT_EQ(toastTexts(), (QStringList{QStringLiteral("举报中..."), c.toast}));
    EXPECT_TRUE(events_.contains("4_omela_report|" + c.reason));
    const auto calls = community_->service().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body.value("accused_type"), QString::number(c.kind));
    EXPECT_EQ(calls[0].body.value("accused_obj_id").toInteger(), c.id);
    EXPECT_EQ(calls[0].body.value("reason"), c.reason);
  }
  // Without the title line; cancel sends, logs and shows nothing.
  community_->service().clearCalls();
  KRToast::clearHistory();
  events_.clear();
  OMHttpClient::reportResource(1, 1);
  advance(0.5);
  ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1u);
  EXPECT_TRUE(ui::ActionSheet::visibleSheets()[0]->title().isEmpty());
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("取消")));
  runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(community_->service().calls().empty());
  EXPECT_TRUE(toastTexts().isEmpty());
  EXPECT_TRUE(events_.isEmpty());
}
