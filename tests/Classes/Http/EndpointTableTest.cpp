#include "Classes/Http/NSURLRequest+Extension.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Classes/Http/ServiceRoadFixture.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// One expected request. The fields are filled by position, so a row that sets served has to write
// out absent first, even when it is empty. Values in params must match in type as well: a GET or
// DELETE row lists "77" where a POST row may list 77.
struct Row {
  const char* builder;
  std::function<std::shared_ptr<KRHttpApi>()> make;
  QString method;
  QString path;
  QJsonObject params;       // present with exactly these values
  QStringList absent = {};  // never sent
  bool served = true;       // the stand-in has the route (the sync pages belong to the store's stand-in)
};

// Reads the parameters back from wherever the method puts them. Query values come out as strings,
// so an id passed as 77 returns as "77", while a JSON body keeps its numbers. A name that appears
// twice in the query keeps its last value, and a body that is not a JSON object gives an empty
// result.
QJsonObject sentParams(const net::URLRequest& request) {
  const QString method = request.httpMethod();
  if (method == QLatin1String("GET") || method == QLatin1String("DELETE")) {
    QJsonObject out;
    // Full decoding turns percent escapes back into text, so a city name compares equal to the one
    // passed in.
    for (const auto& [key, value] : QUrlQuery(request.url()).queryItems(QUrl::FullyDecoded)) {
      out.insert(key, value);
    }
    return out;
  }
  return QJsonDocument::fromJson(request.httpBody()).object();
}

// A set makes the comparison independent of order and leaves the values out of it.
QSet<QString> keySet(const QJsonObject& object) {
  const QStringList keys = object.keys();
  return QSet<QString>(keys.begin(), keys.end());
}

}  // namespace

class EndpointTable : public ServiceRoad {
 protected:
  // Builds the table afresh from the present session. Ids and the refresh token in the expected
  // values are read now, while each make runs later, so the two agree only as long as the session
  // does not change in between.
  std::vector<Row> rows() const {
    // Copies, so the rows capture values rather than the fixture.
    const QString email = email_;
    const auto couple = couple_;
    // The expected user paths carry the male partner's id, so he is the one signed in. The ids are
    // turned into text because they are joined into paths.
    const QString me = QString::number(couple.maleId);
    const QString lovers = QString::number(couple.loversId);
    const QString clientId = KRAppConfiguration::clientId();
    const QString secret = KRAppConfiguration::clientSecret();
    // Shared by three rows that check it to different depths: signing up expects all five fields
    // back, binding expects uid and platform, unbinding expects uid.
    const QJsonObject third{{"uid", "u1"}, {"platform", "qq"}, {"nickname", "n"}, {"third_token", "t"}, {"ukey", "k"}};
    const auto P = [](const char* m) { return QString::fromLatin1(m); };
    // The tests run the rows in this order. A row names just the parameters it wants compared;
    // anything else that is sent goes unmentioned, apart from the names in absent.
    return {
        {"apiSignUpWithThirdAccount", [=] { return KRHttpApi::apiSignUpWithThirdAccount(third); }, P("POST"),
         "/api/v2/account/thirdaccount/signup/", third},
        {"apiSignUpWithData",
         [=] {
           // The password is passed in but not listed below, so this row makes no statement about
           // how it travels. The gender stays a number because a POST body is JSON.
           return KRHttpApi::apiSignUpWithData({{"email", "new@korrin.test"}, {"password", "p"}, {"gender", 2}});
         },
         P("POST"),
         "/api/v2/account/signup/",
         {{"email", "new@korrin.test"}, {"gender", 2}}},
        {"apiChangePassword",
         [=] {
           // Both passwords are expected in the body exactly as given.
           return KRHttpApi::apiChangePassword({{"old_password", "a"}, {"new_password", "b"}});
         },
         P("POST"),
         "/api/v2/account/change_password/",
         {{"old_password", "a"}, {"new_password", "b"}}},
        {"apiForgetPassword",
         [=] {
           return KRHttpApi::apiForgetPassword({{"email", email}});
         },
         P("POST"),
         "/api/v2/account/send_forget_email/",
         {{"email", email}}},
        {"apiChangeEmail",
         [=] {
           return KRHttpApi::apiChangeEmail({{"email", "x@korrin.test"}, {"password", "p"}});
         },
         P("POST"),
         "/api/v2/account/change_email/",
         {{"email", "x@korrin.test"}}},
        {"apiCheckEmail",
         [=] {
           return KRHttpApi::apiCheckEmail({{"email", email}});
         },
         P("POST"),
         "/api/v2/account/check_email/",
         {{"email", email}}},
        {"apiSendActivateEmail",
         [=] {
           return KRHttpApi::apiSendActivateEmail({{"email", email}});
         },
         P("POST"),
         "/api/v2/account/send_activate_email/",
         {{"email", email}}},
        {"apiBindThirdAccount",
         [=] { return KRHttpApi::apiBindThirdAccount(third); },
         P("POST"),
         "/api/v2/account/thirdaccount/bind/",
         {{"uid", "u1"}, {"platform", "qq"}}},
        {"apiUnbindThirdAccount",
         [=] { return KRHttpApi::apiUnbindThirdAccount(third); },
         P("POST"),
         "/api/v2/account/thirdaccount/unbind/",
         {{"uid", "u1"}}},
        {"apiThirdAccountComplete",
         [=] {
           return KRHttpApi::apiThirdAccountComplete({{"email", "c@korrin.test"}, {"password", "p"}});
         },
         P("POST"),
         "/api/v2/account/thirdaccount/complete/",
         {{"email", "c@korrin.test"}}},
        {"apiThirdAccountSignup",
         [=] {
           return KRHttpApi::apiThirdAccountSignup({{"uid", "u2"}});
         },
         P("POST"),
         "/api/v2/account/thirdaccount/signup/",
         {{"uid", "u2"}}},
        {"apiLoverLocation",
         [=] {
           // The method is an argument here, unlike in the account builders above. The city checks
           // that text outside ASCII survives the JSON body.
           return KRHttpApi::apiLoverLocation({{"location", "31.2:121.4"}, {"city", "上海:上海"}}, "POST");
         },
         P("POST"),
         "/api/v2/location/loverloc/",
         {{"location", "31.2:121.4"}, {"city", "上海:上海"}}},
        {"apiAuth",
         [=] { return KRHttpApi::apiAuth(); },
         P("POST"),
         "/api/v2/account/signin/",
         {{"client_id", clientId},
          {"client_secret", secret},
          {"grant_type", "password"},
          {"email", email},
          {"gender", 1}},
         {"password", "refresh_token"}},
        {"apiAuthWithThirdAccount",
         [=] {
           // The client id, the client secret and the grant type are not passed in; the builder
           // adds them. The grant type is what sets this apart from the password sign-in, which
           // uses the same path.
           return KRHttpApi::apiAuthWithThirdAccount({{"platform", "qq"}, {"uid", "u9"}, {"ukey", "k"}});
         },
         P("POST"),
         "/api/v2/account/signin/",
         {{"client_id", clientId}, {"client_secret", secret}, {"grant_type", "thirdlogin"}, {"uid", "u9"}}},
        {"apiLoverWithData",
         [=] {
           // No id is passed: the couple's id in the path comes from the session.
           return KRHttpApi::apiLoverWithData({{"fell_in_love_date", "2014-02-14"}}, "PUT");
         },
         P("PUT"),
         "/api/v2/lover/" + lovers + "/",
         {{"fell_in_love_date", "2014-02-14"}}},
        {"apiUserProfileWithData",
         [=] { return KRHttpApi::apiUserProfileWithData({}, "GET"); },
         P("GET"),
         "/api/v2/user/" + me + "/profile/",
         {}},
        {"apiUserWithData",
         [=] {
           // The id is given as a number and is expected to stay in the body, next to its use in
           // the path.
           return KRHttpApi::apiUserWithData({{"id", couple.maleId}, {"nickname", "阿笺"}}, "PUT");
         },
         P("PUT"),
         "/api/v2/user/" + me + "/",
         {{"id", couple.maleId}, {"nickname", "阿笺"}}},
        {"apiUserShowOff", [=] { return KRHttpApi::apiUserShowOff(); }, P("GET"), "/api/v2/user/" + me + "/stats/", {}},
        {"apiThirdAccountsList",
         [=] { return KRHttpApi::apiThirdAccountsList(); },
         P("GET"),
         "/api/v2/user/" + me + "/thirdaccount/",
         {}},
        {"apiNoteTipsWithData", [=] { return KRHttpApi::apiNoteTipsWithData({}); }, P("GET"), "/api/v2/note/tips/", {}},
        {"apiNoteSingleWithData POST",
         [=] {
           // The builder adds via_platform_type itself, as the string "0". A new note goes under
           // the user's path, while the next two rows address an existing note by its id.
           return KRHttpApi::apiNoteSingleWithData({{"content", "hi"}}, "POST");
         },
         P("POST"),
         "/api/v2/user/" + me + "/note/",
         {{"content", "hi"}, {"via_platform_type", "0"}}},
        {"apiNoteSingleWithData GET",
         [=] {
           // The id becomes a path segment and is still sent in the query, so 77 appears in both
           // places.
           return KRHttpApi::apiNoteSingleWithData({{"id", 77}}, "GET");
         },
         P("GET"),
         "/api/v2/note/77/",
         {{"id", "77"}}},
        {"apiNoteSingleWithData DELETE",
         [=] {
           // The id is a string here and a number in the row above; both give the same form of
           // path.
           return KRHttpApi::apiNoteSingleWithData({{"id", "78"}}, "DELETE");
         },
         P("DELETE"),
         "/api/v2/note/78/",
         {{"id", "78"}}},
        {"apiNoteCollectionWithData",
         [=] {
           return KRHttpApi::apiNoteCollectionWithData({{"page", "1"}});
         },
         P("GET"),
         "/api/v2/lover/" + lovers + "/note/",
         {{"page", "1"}}},
        {"apiCommentSingleWithData POST",
         [=] {
           // The note's id is a separate argument and goes into the path; it is not among the
           // parameters expected in the body.
           return KRHttpApi::apiCommentSingleWithData({{"content", "c"}, {"comment_to_comment_id", "0"}}, "POST", 77);
         },
         P("POST"),
         "/api/v2/note/77/comment/",
         {{"content", "c"}, {"comment_to_comment_id", "0"}}},
        {"apiCommentSingleWithData DELETE",
         [=] {
           // Two ids meet in this path: the note's, given as the string "77", and the comment's,
           // taken from the parameters. The comment's id stays in the query too.
           return KRHttpApi::apiCommentSingleWithData({{"id", 5}}, "DELETE", "77");
         },
         P("DELETE"),
         "/api/v2/note/77/comment/5/",
         {{"id", "5"}}},
        {"apiCommentCollectionWithData",
         [=] {
           // Same path as posting a comment; the method alone tells the two apart.
           return KRHttpApi::apiCommentCollectionWithData({{"page", "1"}, {"limit", "10"}}, 77);
         },
         P("GET"),
         "/api/v2/note/77/comment/",
         {{"page", "1"}, {"limit", "10"}}},
        {"apiFavoriteSingleWithData POST",
         [=] {
           // Creating uses the user's path, deleting below uses the favorite's own id, and the
           // collection uses the couple's path.
           return KRHttpApi::apiFavoriteSingleWithData(
               {{"date", "2014-02-14"}, {"favorite_type", 53}, {"description", "在一起"}}, "POST");
         },
         P("POST"),
         "/api/v2/user/" + me + "/favorite/",
         {{"date", "2014-02-14"}, {"favorite_type", 53}}},
        {"apiFavoriteSingleWithData DELETE",
         [=] {
           return KRHttpApi::apiFavoriteSingleWithData({{"id", 9}}, "DELETE");
         },
         P("DELETE"),
         "/api/v2/favorite/9/",
         {{"id", "9"}}},
        {"apiFavoriteCollectionWithData",
         [=] { return KRHttpApi::apiFavoriteCollectionWithData({}); },
         P("GET"),
         "/api/v2/lover/" + lovers + "/favorite/",
         {}},
        {"apiFeedCollectionWithData",
         [=] {
           // This path and the message one below are under v3, unlike most of the table. The
           // leading minus in order_by has to arrive unchanged.
           return KRHttpApi::apiFeedCollectionWithData(
               {{"page", "1"}, {"limit", "10"}, {"order_by", "-last_update_timestamp"}});
         },
         P("GET"),
         "/api/v3/lover/" + lovers + "/activity/",
         {{"order_by", "-last_update_timestamp"}}},
        {"apiMessageCollectionWithData",
         [=] {
           // Messages belong to the user's path, whereas the activity feed above belongs to the
           // couple's.
           return KRHttpApi::apiMessageCollectionWithData({{"count", "10"}});
         },
         P("GET"),
         "/api/v3/user/" + me + "/message/",
         {{"count", "10"}}},
        {"apiQuoteCollectionWithData",
         [=] {
           // The one path in the table without a closing slash. Paths are compared exactly, so
           // adding one would fail the row.
           return KRHttpApi::apiQuoteCollectionWithData({{"date", "2014-02-14"}, {"count", "2"}});
         },
         P("GET"),
         "/api/v2/quote",
         {{"date", "2014-02-14"}, {"count", "2"}}},
        {"apiCouldSettingsWithData user",
         [=] {
           // The settings travel as a string that holds JSON, not as a nested object, so the
           // quotes inside it must survive a second round of encoding. The last argument picks
           // whose settings are meant.
           return KRHttpApi::apiCouldSettingsWithData({{"settings", "{\"show_quote\":1}"}}, "PUT", "user");
         },
         P("PUT"),
         "/api/v2/user/" + me + "/settings/",
         {{"settings", "{\"show_quote\":1}"}}},
        {"apiCouldSettingsWithData lover",
         [=] {
           // With "lover" the path switches to the couple's id; the settings text is passed as
           // well but only change is compared.
           return KRHttpApi::apiCouldSettingsWithData({{"settings", "{}"}, {"change", "declaration"}}, "PUT", "lover");
         },
         P("PUT"),
         "/api/v2/lover/" + lovers + "/settings/",
         {{"change", "declaration"}}},
        {"apiSyncWithData state",
         [=] {
           // The number picks the page: 1 is state, 2 is full and 3 is delta. State is under v2,
           // the other two under v3.
           return KRHttpApi::apiSyncWithData({{"update_count", "0"}}, 1);
         },
         P("GET"),
         "/api/v2/sync/state/",
         {{"update_count", "0"}},
         {},
         false},
        {"apiSyncWithData full",
         [=] {
           // These rows have served set to false, so the service test still checks that the
           // request arrives but does not judge the answer.
           return KRHttpApi::apiSyncWithData({{"start_update_count", "1"}, {"end_update_count", "1000"}}, 2);
         },
         P("GET"),
         "/api/v3/sync/full/",
         {{"start_update_count", "1"}},
         {},
         false},
        {"apiSyncWithData delta",
         [=] {
           return KRHttpApi::apiSyncWithData({{"start_update_count", "5"}}, 3);
         },
         P("GET"),
         "/api/v3/sync/delta/",
         {{"start_update_count", "5"}},
         {},
         false},
        {"apiAppCommend",
         [=] { return KRHttpApi::apiAppCommend(); },
         P("GET"),
         "/api/v2/marketing/apps/",
         {{"client_id", clientId}, {"client_secret", secret}}},
        {"apiAppPluginWithData",
         [=] {
           // The list of ids is one string with commas, and it has to come back from the query as
           // a single value.
           return KRHttpApi::apiAppPluginWithData({{"ids", "1,2"}});
         },
         P("GET"),
         "/api/v2/plugin/",
         {{"ids", "1,2"}}},
        {"apiAdImageWithData", [=] { return KRHttpApi::apiAdImageWithData({}); }, P("GET"), "/api/v2/startup/", {}},
        {"apiWeatherCollectionWithData",
         [=] {
           // The client id and secret are added by the builder and, this being a GET, travel in
           // the query.
           return KRHttpApi::apiWeatherCollectionWithData({{"cities", "北京"}});
         },
         P("GET"),
         "/api/v2/weather/cities/",
         {{"cities", "北京"}, {"client_id", clientId}, {"client_secret", secret}}},
        {"apiMojiWeatherCollectionWithData",
         [=] {
           return KRHttpApi::apiMojiWeatherCollectionWithData({{"cities", "北京,上海"}});
         },
         P("GET"),
         "/api/v2/weather/moji/cities/",
         {{"cities", "北京,上海"}, {"client_id", clientId}}},
        {"apiReportDeviceWithData",
         [=] {
           // The secret expected below is added by the builder; the caller passes the device's own
           // values.
           return KRHttpApi::apiReportDeviceWithData(
               {{"device_token", "dt"}, {"CID", "cid"}, {"platform", "0"}, {"user_id", me}}, "POST");
         },
         P("POST"),
         "/api/v2/device/",
         {{"device_token", "dt"}, {"CID", "cid"}, {"client_secret", secret}}},
        {"apiSunshineBoyWithData",
         [=] { return KRHttpApi::apiSunshineBoyWithData({}, "GET"); },
         P("GET"),
         "/api/v2/sunshine/all/",
         {{"client_id", clientId}, {"client_secret", secret}}},
        {"apiQRNoteSaveWithCode",
         [=] { return KRHttpApi::apiQRNoteSaveWithCode("demo"); },
         P("POST"),
         "/api/v2/qrcode/qrnote/demo/save/",
         {}},
        {"apiRetryImRegisterWithID",
         [=] { return KRHttpApi::apiRetryImRegisterWithID(couple.maleId); },
         P("POST"),
         "/api/v2/user/" + me + "/im/account/retry/",
         {}},
        {"apiDatingWithData GET",
         [=] {
           // The couple's id is passed as a number and comes back as text, since a GET carries it
           // in the query as well as in the path.
           return KRHttpApi::apiDatingWithData({{"lover_id", couple.loversId}, {"date", "2014-02"}}, "GET");
         },
         P("GET"),
         "/api/v2/lover/" + lovers + "/dating/",
         {{"lover_id", lovers}, {"date", "2014-02"}}},
        {"apiDatingWithData POST",
         [=] {
           return KRHttpApi::apiDatingWithData({{"theme", "看电影"}, {"user_id", me}}, "POST");
         },
         P("POST"),
         "/api/v2/user/" + me + "/dating/",
         {{"theme", "看电影"}}},
        {"apiDatingWithData PUT",
         [=] {
           // For PUT the path is made from dating_id, which also stays in the body as the number
           // 3. The hosts are a string holding a JSON list.
           return KRHttpApi::apiDatingWithData({{"dating_id", 3}, {"content", "x"}, {"hosts", "[]"}}, "PUT");
         },
         P("PUT"),
         "/api/v2/dating/3/",
         {{"dating_id", 3}, {"hosts", "[]"}}},
        {"apiDevicePushWithData",
         [=] {
           return KRHttpApi::apiDevicePushWithData({{"content", "想你"}});
         },
         P("POST"),
         "/api/v2/device/notify/",
         {{"content", "想你"}}},
        // These two end the session's tokens, so they come last.
        {"apiAuthWithGrandType refresh_token",
         [=] { return KRHttpApi::apiAuthWithGrandType("refresh_token"); },
         P("POST"),
         "/api/v2/account/signin/",
         {{"client_id", clientId},
          {"grant_type", "refresh_token"},
          {"refresh_token", KRUserInfo::shareInfo()->refresh_token()}},
         {"email", "gender", "password"}},
        {"apiSignOut", [=] { return KRHttpApi::apiSignOut(); }, P("POST"), "/api/v2/account/signout/", {}},
    };
  }
};

TEST_F(EndpointTable, EveryBuilderMakesItsMethodPathAndParameters) {
  // Read once for the whole table: this test sends nothing, so the sign-in and sign-out rows
  // cannot change the token.
  const QString token = KRUserInfo::shareInfo()->access_token();
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.builder);
    const auto api = row.make();
    // The request is dereferenced next, so a builder that made none has to stop the test here.
    ASSERT_TRUE(api->request());
    // A reference into the object that api owns, so api must stay alive for the rest of the pass.
    const net::URLRequest& request = *api->request();
    EXPECT_EQ(request.httpMethod(), row.method);
    // Only the path is taken, so the query of a GET row plays no part in this comparison.
    EXPECT_EQ(request.url().path(QUrl::FullyEncoded), row.path);
    EXPECT_EQ(request.timeoutInterval(), KRHttpApi::kTimeoutInterval);
    const QJsonObject sent = sentParams(request);
    // Checks that the listed parameters are present, not that they are the only ones. A missing
    // name gives an undefined value, which equals none of the listed ones.
    for (auto it = row.params.begin(); it != row.params.end(); ++it) {
      EXPECT_EQ(sent.value(it.key()), it.value()) << it.key().toStdString();
    }
    for (const auto& key : row.absent) {
      EXPECT_FALSE(sent.contains(key)) << key.toStdString();
    }
    // Holds for the sign-in rows too: while a token is stored it goes along with each request, and
    // so does the device id.
    EXPECT_EQ(sent.value(QStringLiteral("access_token")).toString(), token);
    EXPECT_TRUE(sent.value(QStringLiteral("udid")).toString().startsWith(QStringLiteral("ios_")));
    // The text made for logging must name the same parameters as the request, whether they came
    // from the query or the body. Their values are not compared here.
    const QJsonObject logged = QJsonDocument::fromJson(NSURLRequest_Extension::params(request).toUtf8()).object();
    EXPECT_EQ(keySet(logged), keySet(sent));
    if (row.method == QLatin1String("GET") || row.method == QLatin1String("DELETE")) {
      EXPECT_TRUE(request.httpBody().isEmpty());
    } else {
      EXPECT_EQ(request.valueForHTTPHeaderField(QStringLiteral("Content-Type")),
                QStringLiteral("application/json; charset=utf-8"));
    }
  }
}

TEST_F(EndpointTable, TheServiceReceivesWhatTheBuildersMake) {
  for (const auto& row : rows()) {
    SCOPED_TRACE(row.builder);
    // Clears what earlier rows left, so that the count of one below covers this row alone.
    standin_->service().clearCalls();
    const auto out = call(row.make(), true);
    const auto calls = standin_->service().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, row.method);
    EXPECT_EQ(calls[0].path, row.path);
    // Picks the same place as sentParams does, query or body, and binds to the recorded call
    // without copying.
    const QJsonObject& received =
        row.method == QLatin1String("GET") || row.method == QLatin1String("DELETE") ? calls[0].query : calls[0].body;
    EXPECT_FALSE(received.value(QStringLiteral("udid")).toString().isEmpty());
    if (row.served) {
      // Refusals are fine here (records that do not exist); an unknown route is not.
      const int status = out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt();
      // A record that does not exist may also answer with status 404, so 404 counts as an unknown
      // route only when the error's own code is 404 too. Status 405 fails the row in any case, as
      // the path was then known but not for this method.
      EXPECT_FALSE(out->failures > 0 && (status == 405 || (status == 404 && out->error.code == 404)))
          << out->error.localizedDescription().toStdString();
    }
  }
}

TEST_F(EndpointTable, SignInCarriesOnlyWhatTheAccountStateHolds) {
  auto info = KRUserInfo::shareInfo();
  // With no user and no token stored, the request must shrink to the four names below: no email,
  // gender or password, and no access_token either.
  info->setMe(nullptr);
  info->setAccess_token(QString());
  const QJsonObject bare = sentParams(*KRHttpApi::apiAuth()->request());
  EXPECT_EQ(keySet(bare), (QSet<QString>{"client_id", "client_secret", "grant_type", "udid"}));

  // The fields of the stored user are what the builder reads for email and gender; the password is
  // held separately and has to be set on its own.
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"email", email_}, {"gender", 2}}));
  info->setPassword(password_);
  // Sent for real this time, to show that the parameters built from this state are enough for the
  // service to sign the account in.
  const auto out = call(KRHttpApi::apiAuth());
  ASSERT_EQ(out->successes, 1);
  const QJsonObject data = out->data.toObject();
  // Indexing a constant JSON object gives an undefined value for a missing name, so an incomplete
  // answer reads as 0 and fails the check without a crash.
  EXPECT_EQ(data["user"]["lovers_id"].toInteger(), couple_.loversId);
  EXPECT_EQ(data["user"]["female_id"].toInteger(), couple_.femaleId);
  EXPECT_FALSE(data["token"]["access_token"].toString().isEmpty());
}

TEST_F(EndpointTable, CallerValuesOfTheDecorationAreReplacedOnlyWhileATokenIsStored) {
  auto client = KRHttpClient::client_API();
  // Uses the two names that the client fills in itself, plus page, which it has no reason to
  // touch.
  const QJsonObject own{{"udid", "mine"}, {"access_token", "caller"}, {"page", "1"}};
  const QJsonObject withToken = sentParams(client->requestWithMethod("GET", "/api/v2/x/", own));
  EXPECT_EQ(withToken["access_token"].toString(), KRUserInfo::shareInfo()->access_token());
  EXPECT_EQ(withToken["udid"].toString(), KRHttpClient::udid());
  EXPECT_EQ(withToken["page"].toString(), QStringLiteral("1"));

  // With the token cleared there is nothing to put in place of the caller's access_token, so
  // "caller" stays. The device id does not depend on the session and is replaced both times.
  KRUserInfo::shareInfo()->setAccess_token(QString());
  const QJsonObject without = sentParams(client->requestWithMethod("POST", "/api/v2/x/", own));
  EXPECT_EQ(without["access_token"].toString(), QStringLiteral("caller"));
  EXPECT_EQ(without["udid"].toString(), KRHttpClient::udid());

  // The upload host is not the service's: nothing is added and parameters travel as a form.
  const auto upload = KRHttpClient::client_Upload()->requestWithMethod("POST", "/", QJsonObject{{"key", "v"}});
  // An exact match of the whole body, so an added device id or token would fail it.
  EXPECT_EQ(upload.httpBody(), QByteArray("key=v"));
  EXPECT_TRUE(upload.valueForHTTPHeaderField(QStringLiteral("Accept")).isEmpty());
  // The logging helper reads a form body as well and shows it as JSON text.
  EXPECT_EQ(NSURLRequest_Extension::params(upload), QStringLiteral("{\"key\":\"v\"}"));
  // The request was never sent, so its time must have been set while it was being built.
  EXPECT_GT(NSURLRequest_Extension::requestTime(upload), 0.0);
}

TEST_F(EndpointTable, LegalHostsAndPathSchemas) {
  // The override is static state that outlives the test, which is why the last statement sets the
  // section again. The checks in between are EXPECTs, which carry on after a failure, so that
  // statement is still reached.
  KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                      QJsonObject{{"short_link_domain", "short.link"}});
  struct HostCase {
    const char* host;
    bool legal;
  };
  // The host must be the domain itself or end in a dot followed by it. "a.short.link" passes,
  // while "xshort.link" merely ends in the same letters and "short.link.evil.test" merely begins
  // with them.
  for (const auto& c : {HostCase{"short.link", true}, HostCase{"a.short.link", true}, HostCase{"xshort.link", false},
                        HostCase{"short.link.evil.test", false}, HostCase{"", false}}) {
    EXPECT_EQ(KRHttpClient::isLegalDomain(QLatin1String(c.host)), c.legal) << c.host;
  }
  EXPECT_TRUE(KRHttpClient::isLegalDomain(KRHttpClient::client_API()->domain()));
  EXPECT_EQ(KRHttpClient::domainArray().size(), 3);
  EXPECT_TRUE(KRHttpClient::domainArray().at(2).startsWith(QStringLiteral("dev")));
  // Built from the overridden domain, so this has to run while the override is in force.
  EXPECT_EQ(KRHttpClient::client_Zib()->domain(), QStringLiteral("127.short.link"));

  // The environment page's choice is stored but no client reads it.
  fnd::UserDefaults::standardUserDefaults()->setString(KRHttpClient::domainArray().at(2),
                                                       QStringLiteral("kKRServiceEnvironment"));
  // The first entry of the list is still used although the third was stored just above. The
  // authority includes a port if there is one, so the comparison covers that as well.
  EXPECT_EQ(KRHttpApi::apiNoteTipsWithData({})->request()->url().authority(), KRHttpClient::domainArray().at(0));

  // Digits that open a path segment become "id", so calls for different records share one schema.
  // The 2 in "v2" stays because a letter stands before it.
  EXPECT_EQ(KRHttpApi::pathSchemaForPath("/api/v2/note/123/comment/456/"),
            QStringLiteral("/api/v2/note/id/comment/id/"));
  EXPECT_EQ(KRHttpApi::pathSchemaForPath("/api/v2/note/tips/"), QStringLiteral("/api/v2/note/tips/"));
  // Only the leading digits are replaced, not the whole segment: "2b" becomes "idb", while "a1"
  // and "v3" keep theirs.
  EXPECT_EQ(KRHttpApi::pathSchemaForPath("/api/v3/a1/2b/"), QStringLiteral("/api/v3/a1/idb/"));
  KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                      QJsonObject{{"short_link_domain", "krn.example"}});
}
