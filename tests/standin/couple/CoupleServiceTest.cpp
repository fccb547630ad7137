#include "standin/common/RouteExtension.h"
#include "standin/couple/CoupleService.h"
#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUrlQuery>

namespace {

using namespace couple_test;

// Another file's routes, added to every couple stand-in without touching its files.
const standin::RouteExtension extension("couple", [](standin::Service& service, standin::Database& database) {
  // The handler keeps a reference to the database, so the database must live for as long as the
  // route can be called.
  service.addRoute("GET", "/api/v2/extension/", [&database](const standin::Call&) {
    return standin::Reply::ok(database.queryOne("SELECT COUNT(*) AS n FROM lovers")->value(QStringLiteral("n")));
  });
});

}  // namespace

// The count is 1 because the fixture seeds a single couple, which also shows that the added route
// reads the same database as the service.
TEST_F(CoupleStandin, OtherFilesCanAddRoutes) {
  const auto answer = request("GET", "/api/v2/extension/", {});
  EXPECT_EQ(answer.ret(), 0);
  EXPECT_EQ(answer.data().toInt(), 1);
}

TEST_F(CoupleStandin, SignInRefreshAndExpiryFollowTheServiceCodes) {
  // No email or password is sent, and the expected code is still the one for a bad client, so the
  // client has to be checked before the credentials.
  EXPECT_EQ(request("POST", "/api/v2/account/signin/",
                    {{"client_id", kClientId}, {"client_secret", "wrong"}, {"grant_type", "password"}}, false)
                .ret(),
            standin::CoupleService::kRetBadClient);
  // Here the client is right and only the password is wrong, which has a code of its own and comes
  // with null data.
  auto wrong = request("POST", "/api/v2/account/signin/",
                       {{"client_id", kClientId},
                        {"client_secret", kClientSecret},
                        {"grant_type", "password"},
                        {"email", "we@korrin.test"},
                        {"password", md5("nope")}},
                       false);
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.ret(), standin::CoupleService::kRetBadCredentials);
  EXPECT_TRUE(wrong.data().isNull());

  const auto her = signIn(2);
  ASSERT_EQ(her.ret(), 0);
  const QJsonObject data = her.data().toObject();
  EXPECT_EQ(data["user"]["female_id"].toInteger(), couple_.femaleId);
  EXPECT_EQ(data["user"]["gender"].toInt(), 2);
  token_ = data["token"]["access_token"].toString();
  // Kept now, because it must still work after the access token issued with it has expired.
  const QString refresh = data["token"]["refresh_token"].toString();
  EXPECT_EQ(request("GET", "/api/v2/note/tips/", {}).ret(), 0);

  // Missing and unknown tokens, then an expired one.
  EXPECT_EQ(request("GET", "/api/v2/note/tips/", {}, false).status, 401);
  // Ends the access tokens at once, so the test need not wait for their lifetime to pass. The
  // refresh token stays good, as the renewal below relies on it.
  service_->expireAccessTokens();
  const auto expired = request("GET", "/api/v2/note/tips/", {});
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.ret(), standin::CoupleService::kRetTokenExpired);

  // A refresh token buys one new pair, once.
  const QJsonObject refreshParams{{"client_id", kClientId},
                                  {"client_secret", kClientSecret},
                                  {"grant_type", "refresh_token"},
                                  {"refresh_token", refresh}};
  // Sent without an access token, since the only one at hand has just expired.
  const auto renewed = request("POST", "/api/v2/account/signin/", refreshParams, false);
  ASSERT_EQ(renewed.ret(), 0);
  EXPECT_EQ(service_->refreshGrantCount(), 1);
  // Exactly the same request fails the second time, because the first use spent the refresh token.
  EXPECT_EQ(request("POST", "/api/v2/account/signin/", refreshParams, false).ret(),
            standin::CoupleService::kRetRefreshInvalid);
  token_ = renewed.data()["token"]["access_token"].toString();
  EXPECT_EQ(request("GET", "/api/v2/note/tips/", {}).ret(), 0);

  // Signing out ends the token.
  EXPECT_EQ(request("POST", "/api/v2/account/signout/", {}).ret(), 0);
  // A signed-out token is reported as invalid, not as expired, so a client can tell the two cases
  // apart by the code.
  EXPECT_EQ(request("GET", "/api/v2/note/tips/", {}).ret(), standin::CoupleService::kRetTokenInvalid);
}

TEST_F(CoupleStandin, TheCouplesDataBehavesLikeTheService) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const QString me = QString::number(couple_.maleId);
  const QString lovers = QString::number(couple_.loversId);

  const auto note = request("POST", "/api/v2/user/" + me + "/note/", {{"content", "今天好开心"}, {"resource_type", 1}});
  ASSERT_EQ(note.ret(), 0);
  const qint64 noteId = note.data()["id"].toInteger();
  EXPECT_EQ(request("POST", "/api/v2/user/" + me + "/favorite/", {{"date", "2014-02-14"}, {"favorite_type", 53}}).ret(),
            0);
  const auto feed = request("GET", "/api/v3/lover/" + lovers + "/activity/", {{"page", "1"}, {"limit", "10"}});
  // The note and the favourite each make one activity. The note was stored first and is expected
  // at index 1, so the feed runs from newest to oldest.
  ASSERT_EQ(feed.data()["activities"].toArray().size(), 2);
  EXPECT_EQ(feed.data()["activities"][1]["content_type"].toInt(), 1);
  EXPECT_EQ(feed.data()["activities"][1]["content"]["content"].toString(), QStringLiteral("今天好开心"));

  // Her comment on his note leaves him a message.
  const QString hisToken = token_;
  token_ = signIn(2).data()["token"]["access_token"].toString();
  const QString notePath = QStringLiteral("/api/v2/note/%1/comment/").arg(noteId);
  ASSERT_EQ(request("POST", notePath, {{"content", "我也是"}, {"comment_to_comment_id", "0"}}).ret(), 0);
  token_ = hisToken;
  const auto messages = request("GET", "/api/v3/user/" + me + "/message/", {{"count", "10"}});
  ASSERT_EQ(messages.data()["messages"].toArray().size(), 1);
  EXPECT_EQ(messages.data()["messages"][0]["type"].toInt(), 2);
  // The message carries the note it answers, so the centre can show its kind and text.
  EXPECT_EQ(messages.data()["messages"][0]["msg_to_content"]["id"].toInteger(), noteId);
  EXPECT_EQ(messages.data()["messages"][0]["msg_to_content"]["resource_type"].toInt(), 1);
  EXPECT_EQ(request("GET", notePath, {{"page", "1"}, {"limit", "10"}}).data()["comments"].toArray().size(), 1);

  // Settings round trip, and a note of someone else's couple stays out of reach.
  const QString settingsPath = "/api/v2/user/" + me + "/settings/";
  // The settings travel as a string that happens to hold JSON. They must come back character for
  // character, not as a parsed object.
  EXPECT_EQ(request("PUT", settingsPath, {{"settings", "{\"show_quote\":1}"}}).ret(), 0);
  EXPECT_EQ(request("GET", settingsPath, {}).data()["settings"].toString(), QStringLiteral("{\"show_quote\":1}"));

  // Daily quotes come as a list under "quotes", from the given day on.
  const auto quotes = request("GET", "/api/v2/quote", {{"date", "2014-02-15"}, {"count", "5"}});
  // Five quotes are asked for and two come back, so count is an upper limit and a shorter list is
  // no error.
  ASSERT_EQ(quotes.data()["quotes"].toArray().size(), 2);
  EXPECT_EQ(quotes.data()["quotes"][0]["content"].toString(), QStringLiteral("执子之手，与子偕老。"));
  // The second couple is seeded only now, and token_ is still his, so the 403 comes from asking
  // for another couple's notes while properly signed in.
  const auto others = service_->seedCouple(QStringLiteral("them@korrin.test"), md5("x"));
  const auto forbidden = request("GET", QStringLiteral("/api/v2/lover/%1/note/").arg(others.loversId), {});
  EXPECT_EQ(forbidden.status, 403);
  EXPECT_EQ(request("DELETE", QStringLiteral("/api/v2/note/%1/").arg(noteId), {}).ret(), 0);
  // His own deleted note answers 404, unlike the 403 for the notes of another couple.
  EXPECT_EQ(request("GET", QStringLiteral("/api/v2/note/%1/").arg(noteId), {}).status, 404);
}

TEST_F(CoupleStandin, TheStatisticsCountThePicturesClipsAndVoicesInsideTheNotes) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  // The text note adds to no media count. Type 2 is one picture and type 5 counts each entry of
  // its images array, so the pictures come to 1 + 3 = 4. Type 3 gives one voice, and the two notes
  // of type 4 give two clips.
  const struct {
    int type;
    const char* resource;
  } notes[] = {{1, R"({"content":"文字"})"},
               {2, R"({"host":"h","path":"a.jpg"})"},
               {5, R"({"images":[{"path":"b.jpg"},{"path":"c.jpg"},{"path":"d.jpg"}]})"},
               {3, R"({"path":"v.m4a"})"},
               {4, R"({"path":"c.mp4"})"},
               {4, R"({"path":"d.mp4"})"}};
  for (const auto& n : notes) {
    // Written straight into the table, so each body has exactly the shape under test. The SQL has
    // to follow the columns of records if they change.
    service_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('note', ?, ?, 0, ?, 1, 1)",
        {couple_.loversId, couple_.maleId,
         QStringLiteral(R"({"resource_type":%1,"resource":%2})").arg(n.type).arg(QString::fromUtf8(n.resource))});
  }
  // A deleted picture note counts no more.
  service_->database().insert(
      "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp, deleted) "
      "VALUES('note', ?, ?, 0, '{\"resource_type\":2}', 1, 1, 1)",
      {couple_.loversId, couple_.maleId});
  const auto stats = request("GET", QStringLiteral("/api/v2/user/%1/stats/").arg(couple_.maleId), {}).data();
  // Six rows come from the list above. The seventh is marked deleted and must be missing from this
  // total as well as from the picture count.
  EXPECT_EQ(stats["note_count"].toInt(), 6);
  EXPECT_EQ(stats["image_count"].toInt(), 4);
  EXPECT_EQ(stats["audio_count"].toInt(), 1);
  EXPECT_EQ(stats["video_count"].toInt(), 2);
}

TEST_F(CoupleStandin, FaultsHitTheirPathsAsManyTimesAsOrdered) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const QString tips = QStringLiteral("/api/v2/note/tips/");
  // Two faults wait on the same path and are used up in the order they were added, one per
  // request: first the 401, then the 200 with ret 3. The third request gets the real answer.
  service_->service().injectFault(standin::Fault::httpStatus(tips, 401, 20105, "expired"));
  service_->service().injectFault(standin::Fault::retWithNullData(tips, 3, "later"));
  service_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/plugin/"), 500, 500));
  EXPECT_EQ(request("GET", tips, {}).status, 401);
  const auto retSet = request("GET", tips, {});
  EXPECT_EQ(retSet.status, 200);
  EXPECT_EQ(retSet.ret(), 3);
  EXPECT_TRUE(retSet.data().isNull());
  EXPECT_EQ(request("GET", tips, {}).ret(), 0);
  // The three requests for the tips left this fault waiting, so a fault is used up only by
  // requests for its own path.
  EXPECT_EQ(request("GET", "/api/v2/plugin/", {}).status, 500);

  service_->service().injectFault(standin::Fault::malformedJSON(tips));
  // Goes through the plain client, because the check needs the body as it was sent. The query
  // parameters therefore have to be written out by hand. QJsonDocument::fromJson returns a null
  // document when the text does not parse.
  auto raw = client_->Get(("/api/v2/note/tips/?udid=ios_x&access_token=" + token_.toStdString()).c_str());
  ASSERT_TRUE(raw);
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(raw->body)).isNull());
}

// A plain TEST without the fixture, since the service under test is a process of its own with its
// own seeded account.
TEST(CoupleStandinProgram, RunsOnItsOwnAndAnswers) {
  // The path starts from the directory of the test binary, so the program must be built into the
  // standin directory beside it.
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/korrin-standin");
  QProcess process;
  process.start(program, {QStringLiteral("--quiet"), QStringLiteral("--control"), QStringLiteral("--seed"),
                          QStringLiteral("we@korrin.test:pw"), QStringLiteral("--client-id"), kClientId,
                          QStringLiteral("--client-secret"), kClientSecret});
  ASSERT_TRUE(process.waitForStarted(10000));
  // The program announces its address on standard output. Waiting for that line avoids connecting
  // before there is a port to connect to.
  ASSERT_TRUE(process.waitForReadyRead(20000));
  const QString line = QString::fromUtf8(process.readLine()).trimmed();
  ASSERT_TRUE(line.startsWith(QStringLiteral("listening 127.0.0.1:"))) << line.toStdString();
  httplib::Client client("127.0.0.1", line.section(QLatin1Char(':'), 1).toInt());
  // The account was seeded with the plain password pw, while sign-in sends its MD5, so the program
  // has to bring the two into the same form.
  const std::string body = QJsonDocument(QJsonObject{{"client_id", kClientId},
                                                     {"client_secret", kClientSecret},
                                                     {"grant_type", "password"},
                                                     {"email", "we@korrin.test"},
                                                     {"password", md5("pw")},
                                                     {"udid", "ios_x"}})
                               .toJson(QJsonDocument::Compact)
                               .toStdString();
  auto reply = client.Post("/api/v2/account/signin/", body, "application/json");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(reply->body))["ret"].toInt(), 0);

  // Faults ordered over the control route.
  ASSERT_TRUE(client.Post("/__standin/faults",
                          R"({"kind":"status","path_prefix":"/api/v2/account/signin/","status":500,"ret":500})",
                          "application/json"));
  auto failed = client.Post("/api/v2/account/signin/", body, "application/json");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(client.Post("/api/v2/account/signin/", body, "application/json")->status, 200);
  // This only asks the program to stop, by SIGTERM on Unix. It must then end within ten seconds
  // with exit code 0.
  process.terminate();
  EXPECT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
}
