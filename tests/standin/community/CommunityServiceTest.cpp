/*
 * Sends HTTP requests to a community service on loopback as the two partners of one couple, and
 * checks the answers and, in places, the rows behind them. The community service is built on a
 * running couple service and accepts the tokens that one issues, so the fixture starts the couple
 * service first. him() and her() pass through request(), which fills in the token and the
 * parameters a client adds. Writing as a community user needs a nickname, which named() gives both
 * partners. Some tests reach into the database for ids, counts or times that requests do not give
 * them, and the last one runs the services as a separate program.
 */
#include "standin/community/CommunityService.h"
#include "tests/standin/couple/CoupleStandinFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>

namespace {

using couple_test::Answer;
using couple_test::answerOf;
using Service = standin::CommunityService;

const QString kSalt = QStringLiteral("0123456789abcdef0123456789abcdef");

// Both partners of a couple signed in; requests carry what the community client adds.
class CommunityStandin : public ::testing::Test {
 protected:
  // Order matters: the community service takes a reference to the couple service, and the HTTP
  // client needs a port, which is asked for after the start. The tokens are issued directly,
  // without a sign-in request.
  void SetUp() override {
    couple_ = std::make_unique<standin::CoupleService>();
    ASSERT_TRUE(couple_->start());
    Service::Options options;
    options.requestSalt = kSalt;
    community_ = std::make_unique<Service>(*couple_, options);
    ASSERT_TRUE(community_->start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", community_->service().port());
    lovers_ = couple_->seedCouple(QStringLiteral("we@korrin.test"), couple_test::md5("pw"));
    him_ = couple_->issueTokens(lovers_.maleId).accessToken;
    her_ = couple_->issueTokens(lovers_.femaleId).accessToken;
  }

  // Takes the parameters by value and adds only what the caller left out, so a test can replace a
  // default by giving its own value. The token is the exception: when one is passed, it overwrites
  // access_token.
  Answer request(const std::string& method, const QString& path, QJsonObject params, const QString& token) {
    if (!token.isEmpty()) {
      params.insert("access_token", token);
    }
    // Looks for the key, not for text in it: a case that gives an empty via is sent with it empty,
    // which is how a missing one is tested.
    if (!params.contains("via")) {
      params.insert("via", "korrin");
    }
    // Only POST gets the device pair; PUT and DELETE go without it. A test that gives its own udid
    // must give the udkey too, since neither is filled in then.
    if (method == "POST" && !params.contains("udid")) {
      params.insert("udid", "ios_TEST");
      params.insert("udkey", community_->udkeyFor("ios_TEST"));
    }
    if (method == "GET" || method == "DELETE") {
      QUrlQuery query;
      for (auto it = params.begin(); it != params.end(); ++it) {
        // A query has only text, so numbers are written out here, while the JSON body below keeps
        // their types.
        query.addQueryItem(it.key(), it.value().toVariant().toString());
      }
      const std::string target = (path + '?' + query.toString(QUrl::FullyEncoded)).toStdString();
      return answerOf(method == "GET" ? client_->Get(target) : client_->Delete(target));
    }
    const std::string body = QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString();
    return answerOf(method == "POST" ? client_->Post(path.toStdString(), body, "application/json")
                                     : client_->Put(path.toStdString(), body, "application/json"));
  }
  Answer him(const std::string& method, const QString& path, const QJsonObject& params = {}) {
    return request(method, path, params, him_);
  }
  Answer her(const std::string& method, const QString& path, const QJsonObject& params = {}) {
    return request(method, path, params, her_);
  }
  // Nicknames for both partners; answers his community user.
  QJsonObject named() {
    // These checks are non-fatal, since a function that returns a value cannot use ASSERT_*. Both
    // partners give the same prefix and differ only in the suffix.
    const auto mine = him("POST", "/api/v3/user/", {{"lover_mark_prefix", "青禾"}, {"lover_mark_postfix", "阿树"}});
    EXPECT_EQ(mine.ret(), 0);
    EXPECT_EQ(her("POST", "/api/v3/user/", {{"lover_mark_prefix", "青禾"}, {"lover_mark_postfix", "阿花"}}).ret(), 0);
    return mine.data().toObject();
  }

  // Members are destroyed in reverse order: the client first, then the community service, and the
  // couple service it refers to after it.
  std::unique_ptr<standin::CoupleService> couple_;
  std::unique_ptr<Service> community_;
  std::unique_ptr<httplib::Client> client_;
  standin::CoupleService::Couple lovers_;
  QString him_;
  QString her_;
};

}  // namespace

TEST_F(CommunityStandin, TakesTheCoupleTokenViaAndOnWritesAMatchingUdkey) {
  struct Case {
    const char* name;
    std::string method;
    QJsonObject params;
    QString token;
    int status;
    int ret;
  };
  // Each row expects both the HTTP status and the code in the envelope. An empty udid in the last
  // row still counts as given, so request() adds no udkey to it.
  const Case cases[] = {
      {"no token", "GET", {}, {}, 401, standin::CoupleService::kRetTokenInvalid},
      {"unknown token", "GET", {}, QStringLiteral("nope"), 401, standin::CoupleService::kRetTokenInvalid},
      {"no via", "GET", {{"via", ""}}, him_, 400, Service::kRetMissingParameter},
      {"a read needs no udid", "GET", {}, him_, 200, 0},
      {"a write with a wrong udkey",
       "POST",
       {{"udid", "ios_TEST"}, {"udkey", "000000"}},
       him_,
       400,
       Service::kRetBadUdkey},
      {"a write without udid", "POST", {{"udid", ""}}, him_, 400, Service::kRetBadUdkey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject params = c.params;
    // Added to each case so that the writes have a proper nickname and can be refused only for
    // their udid or udkey. The reads carry it too, without effect.
    params.insert("lover_mark_prefix", "青禾");
    params.insert("lover_mark_postfix", "阿树");
    const auto answer = request(c.method, c.method == "GET" ? "/api/v3/block/" : "/api/v3/user/", params, c.token);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.ret(), c.ret);
  }
  // The token him_ holds was valid a moment ago; the expired code has to differ from the invalid
  // one given for a token nobody issued.
  couple_->expireAccessTokens();
  EXPECT_EQ(him("GET", "/api/v3/block/").ret(), standin::CoupleService::kRetTokenExpired);
}

TEST_F(CommunityStandin, ANicknameMakesTheUserAndBothPartnersShareThePrefix) {
  const auto none = him("GET", "/api/v3/user/profile/");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.ret(), Service::kRetNoCommunityUser);
  // Writing needs a nickname first.
  EXPECT_EQ(him("POST", "/api/v2/praise/comment/", {{"comment_id", 1}}).ret(), Service::kRetNoCommunityUser);

  // An empty prefix, one of spaces only, and one of seven characters. The suffix is good each
  // time, so the prefix alone causes the refusal.
  for (const auto& [prefix, suffix] : {std::pair{"", "阿树"}, {"   ", "阿树"}, {"一二三四五六七", "阿树"}}) {
    EXPECT_EQ(him("POST", "/api/v3/user/", {{"lover_mark_prefix", prefix}, {"lover_mark_postfix", suffix}}).ret(),
              Service::kRetBadNickname);
  }
  const QJsonObject me = named();
  // Neither the gender nor the couple's id was sent with the nickname: both come from the couple
  // service, through the token.
  EXPECT_EQ(me["gender"].toInt(), 1);
  EXPECT_EQ(me["tarno_lover_id"].toInteger(), lovers_.loversId);
  EXPECT_EQ(me["suf"].toString(), "阿树");

  // She renames the shared prefix: his changes too.
  const qint64 herId = her("GET", "/api/v3/user/profile/").data()["user"]["id"].toInteger();
  // Her own id is in the path and in the body. The request carries no udid, which a PUT is not
  // asked for.
  ASSERT_EQ(her("PUT", QStringLiteral("/api/v3/user/%1/").arg(herId),
                {{"id", herId}, {"lover_mark_prefix", "小禾"}, {"lover_mark_postfix", "阿花"}})
                .ret(),
            0);
  const auto profile = him("GET", "/api/v3/user/profile/").data().toObject();
  EXPECT_EQ(profile["user"]["pre"].toString(), "小禾");
  EXPECT_EQ(profile["stats"]["post_count"].toInt(), 0);

  // Nobody changes another user; an avatar comes back as an object.
  EXPECT_EQ(him("PUT", QStringLiteral("/api/v3/user/%1/").arg(herId), {{"avatar_path", "x.jpg"}}).status, 403);
  const qint64 myId = me["id"].toInteger();
  // The picture is sent as flat avatar_ fields but read back nested, as avatar.path.
  const auto avatar = him("PUT", QStringLiteral("/api/v3/user/%1/").arg(myId),
                          {{"id", myId},
                           {"avatar_host", "norv-omela.example"},
                           {"avatar_path", "avatar_a.jpg"},
                           {"avatar_width", 200},
                           {"avatar_height", 200}});
  EXPECT_EQ(avatar.data()["avatar"]["path"].toString(), "avatar_a.jpg");
}

TEST_F(CommunityStandin, ItIsSeededWithGrovesBannersAndTrees) {
  const QJsonArray groves = him("GET", "/api/v3/block/").data()["blocks"].toArray();
  ASSERT_EQ(groves.size(), 3);
  for (const QJsonValue grove : groves) {
    EXPECT_FALSE(grove["name"].toString().isEmpty());
    // An id above zero shows that the grove comes with a tree of its own; an absent one would read
    // as 0.
    EXPECT_GT(grove["latest_post"]["id"].toInteger(), 0);
  }
  const QJsonArray banners = him("GET", "/api/v3/banner/homepage/").data()["banners"].toArray();
  ASSERT_EQ(banners.size(), 2);
  // This banner opens a tree. The test of banner pages below finds exactly one that carries an
  // address instead.
  EXPECT_EQ(banners[0]["post"]["id"].toInt(), 1);
  EXPECT_FALSE(him("GET", "/api/v3/post/recommend/", {{"limit", 10}}).data()["posts"].toArray().isEmpty());
  const auto grove = him("GET", "/api/v3/block/1/", {{"id", 1}, {"click", "none"}}).data().toObject();
  EXPECT_EQ(grove["block"]["id"].toInt(), 1);
  EXPECT_EQ(grove["top_posts"].toArray().size(), 1);
  // with_sub asks for the sub-buds inside each bud, so one request brings both levels.
  const auto buds = him("GET", "/api/v3/comment/", {{"to_post_id", 1}, {"with_sub", "1"}}).data()["comments"].toArray();
  ASSERT_EQ(buds.size(), 2);
  EXPECT_EQ(buds[0]["level"].toInt(), 1);
  EXPECT_EQ(buds[0]["sub_comments"].toArray().size(), 1);
}

// Every banner that names a page names one this run serves, the score rules, also from a database an earlier
// run seeded without the service's port.
TEST_F(CommunityStandin, EveryBannerPageIsServedByThisRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Service::Options options;
  options.requestSalt = kSalt;
  // A database in a file outlives the service that made it, so a second service can open what the
  // first one seeded.
  options.databasePath = dir.filePath(QStringLiteral("community.db")).toStdString();
  {
    // Never started: making it is enough to seed the banners. The block ends its life before the
    // next service opens the same file.
    Service earlier(*couple_, options);
    // Leaves the page's address without a port, as the earlier run would have stored it. Banners
    // that open a tree have a post_id and stay as they are.
    earlier.database().change("UPDATE banners SET url = 'http://127.0.0.1/rank_rules.html' WHERE post_id IS NULL");
  }
  // Replaces the fixture's service, and the client with it, because the old client still points at
  // the old port.
  community_ = std::make_unique<Service>(*couple_, options);
  ASSERT_TRUE(community_->start());
  client_ = std::make_unique<httplib::Client>("127.0.0.1", community_->service().port());
  int pages = 0;
  for (const QJsonValue banner : him("GET", "/api/v3/banner/homepage/").data()["banners"].toArray()) {
    const QUrl url(banner["url"].toString());
    if (url.isEmpty()) continue;
    ++pages;
    SCOPED_TRACE(url.toString().toStdString());
    EXPECT_EQ(QStringLiteral("%1:%2").arg(url.host()).arg(url.port()), community_->hostAndPort());
    const auto page = client_->Get(url.path().toStdString());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // A test of the beginning only, so a charset after the type is allowed.
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_NE(QString::fromStdString(page->body).indexOf(QStringLiteral("积分规则")), -1);
  }
  // Without this count the test would pass even if no banner had an address and the loop had
  // checked nothing.
  EXPECT_EQ(pages, 1);
}

TEST_F(CommunityStandin, TheDemoConversationWaitsForTheUsersNextFetchAndMatchesItsBuds) {
  const qint64 mine = named()["id"].toInteger();
  const qint64 hers = her("GET", "/api/v3/user/profile/").data()["user"]["id"].toInteger();
  // Answers the id of his tree, which holds one bud of hers and one of a seeded user.
  const qint64 tree = community_->seedDemoConversation(mine, hers);
  const QJsonArray buds = her("GET", "/api/v3/comment/", {{"to_post_id", tree}}).data()["comments"].toArray();
  ASSERT_EQ(buds.size(), 2);
  // A time far ahead of now. It does not hold the messages back; what it empties is the broadcast
  // list, as the planting test shows.
  const auto messages = him("GET", "/api/v3/message/", {{"timestamp", 4000000000LL}}).data()["messages"].toArray();
  ASSERT_EQ(messages.size(), 3);
  // Two answers to his tree (hers first), then the owner of a seeded tree of the same grove answering his bud.
  const struct {
    int type;
    qint64 from;
    qint64 post;
    // Zero where the id is not known beforehand; the third message's is compared with the stored
    // sub-bud at the end.
    qint64 detail;
  } expected[] = {{1, hers, tree, buds[0]["id"].toInteger()},
                  {1, 2, tree, buds[1]["id"].toInteger()},
                  {2, 1, 5, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QJsonValue m = messages[i];
    EXPECT_EQ(m["msg_to_type"].toInt(), expected[i].type);
    EXPECT_EQ(m["owner_user_id"].toInteger(), expected[i].from);
    EXPECT_EQ(m["msg_to_user_id"].toInteger(), mine);
    EXPECT_EQ(m["post"]["id"].toInteger(), expected[i].post);
    // The conversation is dated in the past, strictly before now.
    EXPECT_LT(m["create_timestamp"].toInteger(), Service::nowSeconds());
    if (expected[i].detail) {
      EXPECT_EQ(m["msg_content_detail"]["id"].toInteger(), expected[i].detail);
    }
    EXPECT_EQ(m["msg_content_detail"]["user"]["id"].toInteger(), expected[i].from) << "the replier is named";
    // The bud travels whole (its level and tree), and so does the tree answered (its summary).
    const QJsonValue bud = expected[i].type == 1 ? m["msg_content_detail"] : m["msg_to_content"];
    // For type 1 the bud is the answer itself and msg_to_content is the tree. For type 2 the
    // answer is a sub-bud, and the bud it answers is in msg_to_content.
    EXPECT_GT(bud["level"].toInteger(), 0);
    EXPECT_EQ(bud["to_post_id"].toInteger(), expected[i].post);
    EXPECT_FALSE(bud["post_title"].toString().isEmpty());
    if (expected[i].type == 1) {
      EXPECT_FALSE(m["msg_to_content"]["summary"].toString().isEmpty());
    }
  }
  // His bud and its answer are where the third message points.
  const qint64 own = messages[2]["msg_to_content"]["id"].toInteger();
  const auto subs = him("GET", "/api/v3/subcomment/", {{"to_comment_id", own}}).data()["sub_comments"].toArray();
  ASSERT_EQ(subs.size(), 1);
  EXPECT_EQ(subs[0]["id"].toInteger(), messages[2]["msg_content_detail"]["id"].toInteger());
  // The fetch above handed the messages over, so a second one with the same time finds none.
  EXPECT_TRUE(him("GET", "/api/v3/message/", {{"timestamp", 4000000000LL}}).data()["messages"].toArray().isEmpty());
}

TEST_F(CommunityStandin, PlantingAndReplyingReachTheListsAndTheAuthorsMessagesOnce) {
  named();
  // The image fields are JSON arrays written as text and matched by position: the second path
  // belongs with 480 by 640.
  const QJsonObject tree{{"title", "第一次一起去看海"},
                         {"owner_block_id", 3},
                         {"content", "海边的风好大"},
                         {"post_resource_type", 2},
                         {"image_hosts", R"(["norv-omela.example","norv-omela.example"])"},
                         {"image_paths", R"(["image_a.jpg","image_b.jpg"])"},
                         {"image_widths", "[640,480]"},
                         {"image_heights", "[480,640]"}};
  ASSERT_EQ(him("POST", "/api/v3/post/", tree).ret(), 0);
  EXPECT_EQ(him("POST", "/api/v3/post/",
                {{
                     "title",
                     "短",
                 },
                 {"owner_block_id", 3},
                 {"content", "x"}})
                .ret(),
            Service::kRetBadParameter);
  const QJsonArray list = her("GET", "/api/v3/post/", {{"owner_block_id", 3}, {"order_by", "-last_reply_timestamp"}})
                              .data()["posts"]
                              .toArray();
  // Pinned trees first, then the newest reply.
  QJsonObject planted;
  // Searched by title, because pinned trees stand in front and the new one's place in the list is
  // not fixed.
  for (const QJsonValue t : list) {
    if (t["title"] == "第一次一起去看海") planted = t.toObject();
  }
  ASSERT_FALSE(planted.isEmpty());
  const QJsonArray images = planted["resource"].toObject()["images"].toArray();
  ASSERT_EQ(images.size(), 2);
  EXPECT_EQ(images[1].toObject()["path"].toString(), "image_b.jpg");
  const qint64 treeId = planted["id"].toInteger();

  // She answers his tree: he hears of it once.
  const auto bud = her("POST", "/api/v3/comment/",
                       {{"to_post_id", treeId}, {"content", "好羡慕"}, {"comment_resource_type", 0}, {"at_lover", 0}});
  ASSERT_EQ(bud.ret(), 0);
  EXPECT_EQ(bud.data()["comments_count"].toInt(), 1);
  EXPECT_EQ(bud.data()["comment"]["level"].toInt(), 1);
  const qint64 budId = bud.data()["comment"]["id"].toInteger();
  auto messages = him("GET", "/api/v3/message/", {{"timestamp", 4000000000LL}}).data().toObject();
  ASSERT_EQ(messages["messages"].toArray().size(), 1);
  EXPECT_EQ(messages["messages"][0]["msg_to_type"].toInt(), 1);
  EXPECT_EQ(messages["messages"][0]["msg_content_detail"]["id"].toInteger(), budId);
  EXPECT_EQ(messages["messages"][0]["post"]["id"].toInteger(), treeId);
  // The time given is later than the welcome's, so no broadcast comes; her first fetch below gives
  // no time and does receive it.
  EXPECT_TRUE(messages["broadcast"].toArray().isEmpty());
  EXPECT_TRUE(him("GET", "/api/v3/message/", {{"timestamp", 4000000000LL}}).data()["messages"].toArray().isEmpty());

  // He answers her bud (type 2 for her), she answers his sub-bud (type 3 for him).
  const auto sub = him("POST", "/api/v3/subcomment/", {{"to_comment_id", budId}, {"content", "下次带你去"}});
  ASSERT_EQ(sub.ret(), 0);
  const qint64 subId = sub.data()["sub_comment"]["id"].toInteger();
  // to_comment_id names the bud that holds both sub-buds, to_sub_comment_id the one she answers.
  // The second makes him the one to be told.
  ASSERT_EQ(her("POST", "/api/v3/subcomment/",
                {{"to_comment_id", budId}, {"content", "说好了"}, {"to_sub_comment_id", subId}})
                .ret(),
            0);
  const auto hers = her("GET", "/api/v3/message/", {}).data().toObject();
  // One message only: her own bud and sub-bud bring her nothing.
  ASSERT_EQ(hers["messages"].toArray().size(), 1);
  EXPECT_EQ(hers["messages"][0]["msg_to_type"].toInt(), 2);
  EXPECT_FALSE(hers["broadcast"].toArray().isEmpty());  // the welcome, for a phone that holds none
  EXPECT_EQ(hers["messages"][0]["msg_to_content"]["id"].toInteger(), budId);
  // His notice of her answer names the bud that holds both sub-buds (his phone opens that bud), and her answer.
  const auto answered = him("GET", "/api/v3/message/", {{"timestamp", 4000000000LL}}).data()["messages"][0];
  EXPECT_EQ(answered["msg_to_type"].toInt(), 3);
  EXPECT_EQ(answered["msg_to_content"]["id"].toInteger(), budId);
  EXPECT_EQ(answered["msg_to_content"]["content"].toString(), "好羡慕");
  EXPECT_EQ(answered["msg_content_detail"]["content"].toString(), "说好了");
  const auto subs = him("GET", "/api/v3/subcomment/", {{"to_comment_id", budId}, {"order_by", "create_timestamp"}});
  EXPECT_EQ(subs.data()["sub_comments"].toArray().size(), 2);
  const auto mine =
      him("GET", "/api/v3/all_comment/", {{"order_by", "-create_timestamp"}}).data()["comments"].toArray();
  // His one reply is listed although it is a sub-bud, and target holds the text of what it
  // answered.
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0]["target"].toString(), "好羡慕");

  // Credit: a tree and a sub-bud in grove 3 this month.
  const auto rank = him("GET", "/api/v2/rank/credit/block/", {{"block_id", 3}}).data().toObject();
  // Six points: the next test shows a sub-bud to be worth one, which leaves five for the tree.
  EXPECT_EQ(rank["user_rank"]["total_credit"].toInt(), 6);
  EXPECT_EQ(rank["user_rank"]["full_username"].toString(), "青禾·阿树");
  const QJsonArray credits = him("GET", "/api/v2/credit/").data()["block_credit"].toArray();
  // One entry for each grove in the order of their ids, so index 2 is grove 3.
  ASSERT_EQ(credits.size(), 3);
  EXPECT_EQ(credits[2]["month_credit"].toInt(), 6);
}

TEST_F(CommunityStandin, RepliesUnderAPulledUpTreeOrBudNoLongerCount) {
  named();
  ASSERT_EQ(her("POST", "/api/v3/post/", {{"title", "今天去看了海边日落"}, {"content", "好看"}, {"owner_block_id", 2}}).ret(), 0);
  // The newest tree has the largest id, so it is read from the table rather than searched for in a
  // list.
  const qint64 tree =
      community_->database().queryOne("SELECT max(id) AS id FROM trees")->value(QStringLiteral("id")).toInteger();
  const qint64 herBud =
      her("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "补一张"}}).data()["comment"]["id"].toInteger();
  ASSERT_EQ(him("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "真美"}}).ret(), 0);
  ASSERT_EQ(him("POST", "/api/v3/subcomment/", {{"to_comment_id", herBud}, {"content", "下次一起"}}).ret(), 0);
  // His score in grove 2, as 我的积分, the rank and the profile read it.
  const auto his = [this] {
    // Index 1 is grove 2. The profile's figure is not tied to a grove, but he has written only in
    // this one, so the four numbers must agree.
    const QJsonArray credits = him("GET", "/api/v2/credit/").data()["block_credit"].toArray();
    return std::array<int, 4>{credits[1]["all_credit"].toInt(), credits[1]["month_comment_credit"].toInt(),
                              him("GET", "/api/v2/rank/credit/block/", {{"block_id", 2}})
                                  .data()["user_rank"]["total_credit"]
                                  .toInt(),
                              him("GET", "/api/v3/user/profile/").data()["stats"]["credit"].toInt()};
  };
  // Two points for his bud and one for his sub-bud.
  EXPECT_EQ(his(), (std::array<int, 4>{3, 3, 3, 3}));
  // Her bud pulled up takes his sub-bud with it; her tree pulled up takes his bud.
  ASSERT_EQ(her("DELETE", QStringLiteral("/api/v3/comment/%1/").arg(herBud), {{"id", herBud}}).ret(), 0);
  // His sub-bud under her bud no longer counts, and his own bud's two points remain.
  EXPECT_EQ(his(), (std::array<int, 4>{2, 2, 2, 2}));
  ASSERT_EQ(her("DELETE", QStringLiteral("/api/v3/post/%1/").arg(tree), {{"id", tree}}).ret(), 0);
  // He deleted nothing himself: a reply counts only as long as what it stands under does.
  EXPECT_EQ(his(), (std::array<int, 4>{0, 0, 0, 0}));
}

// A tree pulled up takes no more writing: a reply, a favourite, and on its buds a praise, its withdrawal, a
// sub-bud, the pulling up of a bud or sub-bud are refused with the gone code and the words the phone shows, and
// nothing of them is stored; reading the tree stays not found.
TEST_F(CommunityStandin, NothingIsWrittenOntoAPulledUpTree) {
  named();
  ASSERT_EQ(him("POST", "/api/v3/post/", {{"title", "周末一起去爬山吧"}, {"content", "谁一起"}, {"owner_block_id", 2}}).ret(),
            0);
  const qint64 tree =
      community_->database().queryOne("SELECT max(id) AS id FROM trees")->value(QStringLiteral("id")).toInteger();
  const qint64 hisBud = him("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "早上七点"}})
                            .data()["comment"]["id"]
                            .toInteger();
  const qint64 herBud =
      her("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "我去"}}).data()["comment"]["id"].toInteger();
  // Praised while the tree still stands, so that the withdrawal tried later has something to
  // withdraw.
  ASSERT_EQ(him("POST", "/api/v2/praise/comment/", {{"comment_id", herBud}}).ret(), 0);
  const qint64 herSub = her("POST", "/api/v3/subcomment/", {{"to_comment_id", hisBud}, {"content", "好"}})
                            .data()["sub_comment"]["id"]
                            .toInteger();
  // The refusals below are to come from the pulled-up tree, not from an id that never existed,
  // which would read as 0.
  ASSERT_GT(herSub, 0);
  const auto count = [this](const char* sql) {
    // The statement must name its result n, since the value is looked up by that name.
    return community_->database().queryOne(sql)->value(QStringLiteral("n")).toInteger();
  };
  ASSERT_EQ(him("DELETE", QStringLiteral("/api/v3/post/%1/").arg(tree), {{"id", tree}}).ret(), 0);
  // Counted after the tree is pulled up, so whatever that step itself changes is not mistaken for
  // the work of a refused write.
  const qint64 praises = count("SELECT count(*) AS n FROM praises");
  const qint64 subs = count("SELECT count(*) AS n FROM subbuds WHERE deleted = 0");
  const qint64 buds = count("SELECT count(*) AS n FROM buds WHERE deleted = 0");
  // The requests are sent while this list is being built, in the order written, so the tree must
  // already be gone here.
  const std::vector<std::pair<const char*, Answer>> refused{
      {"reply", her("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "还去吗"}})},
      {"favourite", her("POST", "/api/v2/collection/post/", {{"post_id", tree}})},
      {"praise", her("POST", "/api/v2/praise/comment/", {{"comment_id", hisBud}})},
      {"withdrawn praise", him("DELETE", "/api/v2/praise/comment/", {{"comment_id", herBud}})},
      {"sub-bud", her("POST", "/api/v3/subcomment/", {{"to_comment_id", hisBud}, {"content", "等我"}})},
      {"bud pulled up", her("DELETE", QStringLiteral("/api/v3/comment/%1/").arg(herBud), {{"id", herBud}})},
      {"sub-bud pulled up", her("DELETE", QStringLiteral("/api/v3/subcomment/%1/").arg(herSub), {{"id", herSub}})},
  };
  for (const auto& [what, answer] : refused) {
    // A write onto the tree is forbidden, 403, while reading it below is not found, 404.
    EXPECT_EQ(answer.status, 403) << what;
    EXPECT_EQ(answer.ret(), Service::kRetGone) << what;
    EXPECT_EQ(answer.envelope["msg"].toString(), QStringLiteral("该树已被拔除")) << what;
  }
  EXPECT_EQ(her("GET", QStringLiteral("/api/v3/post/%1/").arg(tree), {{"id", tree}}).status, 404);
  // These rows are counted whole, with no deleted column to filter on, so a praise added or a
  // praise withdrawn would both show.
  EXPECT_EQ(count("SELECT count(*) AS n FROM praises"), praises);
  EXPECT_EQ(count("SELECT count(*) AS n FROM subbuds WHERE deleted = 0"), subs);
  EXPECT_EQ(count("SELECT count(*) AS n FROM buds WHERE deleted = 0"), buds);
}

TEST_F(CommunityStandin, TheHotGroupAnswersTheOwnerOnlyFilterAsTheListDoes) {
  const qint64 mine = named()["id"].toInteger();
  ASSERT_EQ(him("POST", "/api/v3/post/", {{"title", "我们的第一棵树"}, {"owner_block_id", 3}, {"content", "一起种下"}}).ret(), 0);
  qint64 tree = 0;
  for (const QJsonValue t :
       him("GET", "/api/v3/post/", {{"owner_block_id", 3}, {"order_by", "-create_timestamp"}}).data()["posts"].toArray()) {
    if (t["title"] == "我们的第一棵树") tree = t["id"].toInteger();
  }
  ASSERT_GT(tree, 0);
  const qint64 hisBud =
      him("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "我先来"}}).data()["comment"]["id"].toInteger();
  const qint64 herBud =
      her("POST", "/api/v3/comment/", {{"to_post_id", tree}, {"content", "我也来"}}).data()["comment"]["id"].toInteger();
  // Each praises the other's bud, which puts both buds in the hot group. Her bud must be there, or
  // the filter below would have nothing to leave out.
  ASSERT_EQ(her("POST", "/api/v2/praise/comment/", {{"comment_id", hisBud}}).ret(), 0);
  ASSERT_EQ(him("POST", "/api/v2/praise/comment/", {{"comment_id", herBud}}).ret(), 0);
  // Sorted by id, because this test is about which buds come and not in what order. His was
  // planted first, so it is the smaller id in the lists expected below.
  const auto ids = [](const QJsonValue& list) {
    QList<qint64> out;
    for (const QJsonValue bud : list.toArray()) out << bud["id"].toInteger();
    std::sort(out.begin(), out.end());
    return out;
  };
  // with_top adds top_comments beside the ordinary list.
  const QJsonObject all = him("GET", "/api/v3/comment/", {{"to_post_id", tree}, {"with_top", 1}}).data().toObject();
  EXPECT_EQ(ids(all["top_comments"]), (QList<qint64>{hisBud, herBud}));
  const QJsonObject his =
      him("GET", "/api/v3/comment/", {{"to_post_id", tree}, {"with_top", 1}, {"owner_user_id", mine}}).data().toObject();
  EXPECT_EQ(ids(his["comments"]), QList<qint64>{hisBud});
  // The filter must reach the hot group as well; applied to the ordinary list alone, it would
  // leave her bud here.
  EXPECT_EQ(ids(his["top_comments"]), QList<qint64>{hisBud});
}

TEST_F(CommunityStandin, OnlyAuthorsDeleteAndPraiseAndFavouritesCountOnce) {
  named();
  const qint64 hisBud =
      him("POST", "/api/v3/comment/", {{"to_post_id", 2}, {"content", "顶"}}).data()["comment"]["id"].toInteger();
  EXPECT_EQ(her("DELETE", QStringLiteral("/api/v3/comment/%1/").arg(hisBud), {{"id", hisBud}}).status, 403);
  // The second praise is answered as a success too, but the count read below stays at 1.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(her("POST", "/api/v2/praise/comment/", {{"comment_id", hisBud}}).ret(), 0);
  }
  EXPECT_EQ(him("GET", QStringLiteral("/api/v3/comment/%1/").arg(hisBud)).data()["praise_count"].toInt(), 1);
  EXPECT_EQ(her("POST", "/api/v2/collection/post/", {{"post_id", 2}}).data()["in_collection"].toBool(), true);
  // No grove is given: favourites are listed on their own, and her only one is tree 2.
  const auto favourites = her("GET", "/api/v3/post/", {{"only_collection", 1}, {"order_by", "-create_timestamp"}});
  ASSERT_EQ(favourites.data()["posts"].toArray().size(), 1);
  EXPECT_TRUE(favourites.data()["posts"][0]["in_collection"].toBool());
  EXPECT_EQ(her("DELETE", "/api/v2/collection/post/", {{"post_id", 2}}).data()["in_collection"].toBool(), false);

  ASSERT_EQ(him("DELETE", QStringLiteral("/api/v3/comment/%1/").arg(hisBud), {{"id", hisBud}}).ret(), 0);
  // What was pulled up is gone, in the code the phones read as such; what never was is not found.
  const auto gone = him("GET", QStringLiteral("/api/v3/comment/%1/").arg(hisBud));
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.ret(), Service::kRetGone);
  // An id that was never handed out, so the code is the plain not-found one rather than gone.
  EXPECT_EQ(him("GET", QStringLiteral("/api/v3/comment/%1/").arg(hisBud + 1000)).ret(), Service::kRetNotFound);
  ASSERT_EQ(her("POST", "/api/v3/post/", {{"title", "今天去看了海边日落"}, {"content", "好看"}, {"owner_block_id", 1}}).ret(), 0);
  const qint64 herTree =
      community_->database().queryOne("SELECT max(id) AS id FROM trees")->value(QStringLiteral("id")).toInteger();
  ASSERT_EQ(her("DELETE", QStringLiteral("/api/v3/post/%1/").arg(herTree), {{"id", herTree}}).ret(), 0);
  EXPECT_EQ(him("GET", QStringLiteral("/api/v3/post/%1/").arg(herTree), {{"id", herTree}}).ret(), Service::kRetGone);
  EXPECT_EQ(him("GET", "/api/v3/comment/", {{"to_post_id", herTree}}).ret(), Service::kRetGone);
  // Tree 1 is a seeded one of another user, so she may not pull it up.
  EXPECT_EQ(her("DELETE", "/api/v3/post/1/", {{"id", 1}}).status, 403);
  // Reports and appeals need a reason and an existing item.
  EXPECT_EQ(
      her("POST", "/api/v2/accusation/", {{"accused_type", "2"}, {"accused_obj_id", hisBud}, {"reason", "广告信息"}})
          .status,
      404);
  // Item 1 exists and is accepted, unlike his bud in the report above, which was pulled up earlier
  // in this test.
  EXPECT_EQ(
      her("POST", "/api/v2/accusation/", {{"accused_type", "1"}, {"accused_obj_id", 1}, {"reason", "广告信息"}}).ret(),
      0);
  // A reason of spaces only counts as missing.
  EXPECT_EQ(her("POST", "/api/v2/appeal/", {{"bird_id", "4"}, {"reason", " "}}).ret(), Service::kRetMissingParameter);
  EXPECT_EQ(her("POST", "/api/v2/appeal/", {{"bird_id", "4"}, {"reason", "误会"}}).ret(), 0);
}

// A grove's lists: the phone asks for each next page with "below the last tree's time" and nothing else, as it
// pulls and then drags at the list's end. Times shared across a page's end and a pinned tree with an older reply:
// every tree comes once, pinned first, then the newest, newer ids first within a time.
TEST_F(CommunityStandin, AGrovesListsPagedByTimeBringEveryTreeOnceInOneOrder) {
  named();
  // A grove of its own keeps the seeded trees out of the lists. desc is quoted because it is an
  // SQL keyword.
  const qint64 grove = community_->database().insert("INSERT INTO groves(name, \"desc\") VALUES('林', '')");
  const auto plant = [&](qint64 lastReply, qint64 recommend, bool top) {
    // Written straight into the table, since the test needs exact times. The creation time equals
    // the reply time; the recommended time is set separately.
    return community_->database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, top, create_timestamp, last_reply_timestamp, "
        "recommend_timestamp) VALUES(?, 1, '一棵树的标题', '内容', ?, ?, ?, ?)",
        {grove, top ? 1 : 0, lastReply, lastReply, recommend});
  };
  struct Case {
    const char* name;
    // The reply time of the i-th unpinned tree, planted in this order; it is recommended a while later.
    std::function<qint64(int)> time;
    bool pinned;
  };
  // Pages are asked for ten at a time. In the second case i / 4 is whole-number division, so trees
  // 0 to 3 share a time, 4 to 7 the next, and 24 stands alone. In the third, the trees with i from
  // 8 to 11 share one, and the first page's end falls between them.
  const Case cases[] = {
      {"all at one time", [](int) { return qint64(1700000000); }, true},
      {"fours at one time", [](int i) { return qint64(1700000000) - i / 4; }, true},
      {"ninth to twelfth at one time", [](int i) { return qint64(1700000000) - (i >= 8 && i < 12 ? 8 : i); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one grove, so the trees of the case before are marked deleted first.
    community_->database().change("UPDATE trees SET deleted = 1 WHERE block_id = ?", {grove});
    std::vector<std::pair<qint64, qint64>> planted;
    // The recommended time is the reply time plus 1000, so both lists expect the unpinned trees in
    // the same order.
    for (int i = 0; i < 25; ++i) planted.emplace_back(c.time(i), plant(c.time(i), c.time(i) + 1000, false));
    // Its reply is older than every other tree's.
    const qint64 pinned = c.pinned ? plant(1600000000, 0, true) : 0;
    // Newest first; within a time the later planted (the larger id) first.
    std::sort(planted.begin(), planted.end(), std::greater<>());
    QList<qint64> unpinned;
    for (const auto& [time, id] : planted) unpinned.append(id);

    const auto walk = [&](const QString& path, QJsonObject params, const QString& column) {
      QList<qint64> all;
      int pages = 0;
      for (;;) {
        const auto page = him("GET", path, params).data()["posts"].toArray();
        // Thirty pages are far more than 25 trees need, so a cursor that never moves on ends the
        // walk instead of looping for ever.
        if (page.isEmpty() || ++pages > 30) break;
        for (const QJsonValue t : page) all.append(t["id"].toInteger());
        // Strictly below the last tree's time, so trees sharing that time cannot come later. With
        // all 25 at 1700000000, the first page must bring them all despite the limit of 10. The
        // pinned tree's old reply lies below these cursors, yet it must not come again.
        params.insert(column + QStringLiteral("_lt"), page.last()[column].toInteger());
      }
      return std::make_pair(all, pages);
    };
    QList<qint64> newList = unpinned;
    // The pinned tree is expected at the front, although its reply is the oldest.
    if (pinned) newList.prepend(pinned);
    const auto [shown, pages] =
        walk("/api/v3/post/",
             {{"page", "1"}, {"limit", "10"}, {"owner_block_id", grove}, {"order_by", "-last_reply_timestamp"}},
             QStringLiteral("last_reply_timestamp"));
    EXPECT_EQ(shown, newList);
    // A service that ignored the limit would also bring each tree once. So where the times differ,
    // 25 trees at ten a page must take three pages or more.
    EXPECT_GE(pages, c.time(0) == c.time(24) ? 1 : 3);
    // The pinned tree was planted with a recommended time of 0 and is not expected in this list.
    EXPECT_EQ(walk("/api/v3/post/",
                   {{"page", "1"}, {"limit", "10"}, {"owner_block_id", grove}, {"order_by", "-recommend_timestamp"}},
                   QStringLiteral("recommend_timestamp"))
                  .first,
              unpinned);
  }
}

TEST_F(CommunityStandin, OutsideTextNeverChangesAStatement) {
  named();
  struct Case {
    const char* name;
    std::string method;
    QString path;
    QJsonObject params;
    int status;
  };
  // Bad values of known parameters are refused with 400, the cursor because its twenty digits
  // exceed the 64-bit maximum of 9223372036854775807. A path whose id is not plain digits is
  // answered with 404.
  const Case cases[] = {
      {"id text in a filter", "GET", "/api/v3/post/", {{"owner_block_id", "1 or 1=1"}}, 400},
      {"order by a made-up column", "GET", "/api/v3/post/", {{"order_by", "id; DROP TABLE trees"}}, 400},
      {"a cursor beyond 64 bits",
       "GET",
       "/api/v3/comment/",
       {{"to_post_id", 1}, {"id_lt", "99999999999999999999"}},
       400},
      {"a path id that is not digits", "GET", "/api/v3/post/1%20or%201=1/", {}, 404},
      {"a path that climbs", "GET", "/api/v3/post/1/../2/", {}, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(him(c.method, c.path, c.params).status, c.status);
  }
  // Search takes its key literally.
  EXPECT_TRUE(him("POST", "/api/v3/post/search/", {{"key", "%"}}).data()["posts"].toArray().isEmpty());
  // In an SQL LIKE pattern _ stands for one character and % for any run of them, so unless they
  // are escaped, both searches would return trees.
  EXPECT_TRUE(him("POST", "/api/v3/post/search/", {{"key", "_"}}).data()["posts"].toArray().isEmpty());
  const auto found = him("POST", "/api/v3/post/search/", {{"key", "见面"}}).data()["posts"].toArray();
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0]["id"].toInt(), 1);
  // The five seeded trees are still there, so nothing dropped the table or changed the number of
  // its rows.
  EXPECT_EQ(community_->database().query("SELECT id FROM trees").size(), 5u);
}

TEST(CommunityStandinProgram, RunsBesideTheCoupleServiceAndWritesItsHosts) {
  // Found relative to the test program's own folder, so the working directory does not matter.
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../standin/korrin-standin");
  QTemporaryDir dir;
  const QString config = dir.filePath("local.json");
  QProcess process;
  process.start(program, {"--quiet", "--client-id", "c", "--client-secret", "s", "--write-config", config});
  ASSERT_TRUE(process.waitForStarted(10000));
  // The community's line follows the first (other services may print theirs in between).
  QString community;
  QString seen;
  // Output may arrive in pieces, so it is gathered in `seen` and searched from the start each
  // time. The wait fails after 20 seconds without output or when the program ends, and so does the
  // loop.
  while (community.isEmpty() && process.waitForReadyRead(20000)) {
    seen += QString::fromUtf8(process.readAll());
    for (const QString& line : seen.split('\n')) {
      if (line.startsWith("community 127.0.0.1:")) {
        // The part after the first space is host and port, the same form the configuration's hosts
        // list uses.
        community = line.section(' ', 1).trimmed();
      }
    }
  }
  ASSERT_FALSE(community.isEmpty()) << seen.toStdString();
  ASSERT_TRUE(seen.startsWith("listening 127.0.0.1:"));
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
  // The address printed and the first host written must be the same, since the application finds
  // the service through the configuration.
  EXPECT_EQ(written["community_service"]["hosts"][0].toString(), community);
  httplib::Client client("127.0.0.1", community.section(':', 1).toInt());
  auto reply = client.Get("/api/v3/block/?via=korrin");
  ASSERT_TRUE(reply);
  // With via but no token the community service answers 401, which shows it is listening on the
  // printed port.
  EXPECT_EQ(reply->status, 401);
  // Asks the program to end, and it has to do so by itself within ten seconds.
  process.terminate();
  EXPECT_TRUE(process.waitForFinished(10000));
}
