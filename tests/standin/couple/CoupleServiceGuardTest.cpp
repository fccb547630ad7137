// What the couple stand-in refuses, and that a refused request leaves the data as it was.
#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace couple_test;
using standin::CoupleService;

// Each test starts signed in with the token of signIn(1), and the ids taken from couple_ are kept
// as text so they can be joined into the paths.
class CoupleGuards : public CoupleStandin {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because signIn and couple_ depend on what it prepares.
    CoupleStandin::SetUp();
    token_ = signIn(1).data()["token"]["access_token"].toString();
    me_ = QString::number(couple_.maleId);
    lovers_ = QString::number(couple_.loversId);
  }

  // The count is read back through the statistics route, not from the database. A reply without
  // the field also reads as 0, since toInt falls back to 0.
  int noteCount() {
    return request("GET", "/api/v2/user/" + me_ + "/stats/", {}).data()["note_count"].toInt();
  }

  QString me_;
  QString lovers_;
};

TEST_F(CoupleGuards, MalformedJsonBodiesAreRefusedAndCreateNothing) {
  // The brackets balance, so this body is well-formed JSON and its depth is the one reason to
  // refuse it. The sound body at the end of the test goes five levels deep and is taken.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  struct Case {
    const char* what;
    std::string body;
  };
  // The array, string and number are valid JSON but not objects. The bytes ff and fe never occur
  // in UTF-8, and c0 af spells a slash in two bytes, which UTF-8 forbids.
  for (const Case& c : {Case{"truncated", R"({"content":"a)"}, Case{"array", R"(["content"])"},
                        Case{"string", R"("content")"}, Case{"number", "12"},
                        Case{"invalid UTF-8", "{\"content\":\"\xff\xfe\"}"},
                        Case{"overlong UTF-8", "{\"content\":\"\xc0\xaf\"}"},
                        Case{"deep nesting", "{\"content\":\"a\",\"x\":" + deep + "}"},
                        Case{"trailing garbage", R"({"content":"a"} x)"}}) {
    SCOPED_TRACE(c.what);
    const Answer answer = post("/api/v2/user/" + me_ + "/note/", c.body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.ret(), CoupleService::kRetBadParameter);
    EXPECT_TRUE(answer.data().isNull());
  }
  EXPECT_EQ(noteCount(), 0);
  // The same route takes a sound body, nesting included.
  EXPECT_EQ(post("/api/v2/user/" + me_ + "/note/", R"({"content":"好","x":[[{"y":[1]}]]})").ret(), 0);
  EXPECT_EQ(noteCount(), 1);
}

TEST_F(CoupleGuards, NumbersAreCheckedAs64BitValues) {
  // Page 2 with a limit of 1 skips one note and lands on the middle of three, so "two" is right
  // whichever end the list starts from.
  for (const char* content : {"one", "two", "three"}) {
    ASSERT_EQ(request("POST", "/api/v2/user/" + me_ + "/note/", {{"content", content}}).ret(), 0);
  }
  const QString notes = "/api/v2/lover/" + lovers_ + "/note/";
  // Paging runs in 64 bits: pages past the end are empty, not wrapped round to the first.
  const Answer second = request("GET", notes, {{"page", "2"}, {"limit", "1"}});
  ASSERT_EQ(second.data().toArray().size(), 1);
  EXPECT_EQ(second.data()[0]["content"].toString(), QStringLiteral("two"));
  // The offset is (page - 1) * limit. The first pair gives 2147483647 squared, which fits in 64
  // bits but would wrap to 1 in 32. The second gives 4294967296000, which would wrap to 0 and
  // return the first page.
  for (const auto& [page, limit] : {std::pair{"2147483648", "2147483647"}, std::pair{"4294967297", "1000"}}) {
    const Answer far = request("GET", notes, {{"page", page}, {"limit", limit}});
    EXPECT_EQ(far.status, 200) << page;
    EXPECT_TRUE(far.data().toArray().isEmpty()) << page;
  }

  struct Case {
    const char* what;
    std::string method;
    QString path;
    QJsonObject params;
  };
  const QString feed = "/api/v3/lover/" + lovers_ + "/activity/";
  // 9223372036854775808 is one more than a signed 64-bit value can hold. The next page number
  // still fits, but its offset at ten a page does not, so the product needs its own check. An
  // unreadable id in the path is a bad parameter too, not a 404.
  for (const Case& c : {
           Case{"page beyond 64 bits", "GET", notes, {{"page", "9223372036854775808"}}},
           Case{"offset beyond 64 bits", "GET", notes, {{"page", "9223372036854775807"}, {"limit", "10"}}},
           Case{"limit beyond 64 bits", "GET", feed, {{"limit", "99999999999999999999"}}},
           Case{"page zero", "GET", feed, {{"page", "0"}}},
           Case{"negative limit", "GET", notes, {{"limit", "-1"}}},
           Case{"text for a page", "GET", notes, {{"page", "abc"}}},
           Case{"fraction for a timestamp", "GET", feed, {{"last_update_timestamp_lt", "1.5"}}},
           Case{"count zero", "GET", "/api/v3/user/" + me_ + "/message/", {{"count", "0"}}},
           Case{"path id beyond 64 bits", "GET", "/api/v2/note/99999999999999999999/", {}},
           Case{"JSON number beyond 64 bits", "PUT", "/api/v2/user/" + me_ + "/", {{"avatar_width", 1e300}}},
       }) {
    SCOPED_TRACE(c.what);
    const Answer answer = request(c.method, c.path, c.params);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.ret(), CoupleService::kRetBadParameter);
  }
}

TEST_F(CoupleGuards, ARefusedRequestChangesNothing) {
  // The nickname is written before the width is read; the refusal takes the nickname back with it.
  const QString user = "/api/v2/user/" + me_ + "/";
  const Answer refused = request("PUT", user, {{"nickname", "新名字"}, {"avatar_width", "wide"}});
  EXPECT_EQ(refused.status, 400);
  // A missing field and an empty string both compare equal to QString(), so either form of "no
  // nickname" passes.
  EXPECT_EQ(request("GET", user, {}).data()["nickname"].toString(), QString());
  // The same nickname with a readable width goes through, which shows that the width alone caused
  // the refusal. The width is given as text but must come back as a number, because toInteger
  // yields 0 for a JSON string.
  EXPECT_EQ(request("PUT", user, {{"nickname", "新名字"}, {"avatar_width", "640"}}).ret(), 0);
  const QJsonValue stored = request("GET", user, {}).data();
  EXPECT_EQ(stored["nickname"].toString(), QStringLiteral("新名字"));
  EXPECT_EQ(stored["avatar_width"].toInteger(), 640);
}

TEST_F(CoupleGuards, BodiesOverTheCapAreRefusedInTheEnvelope) {
  // The text alone fills the cap and the JSON around it adds 14 bytes, so the body is just over
  // the limit while still being well formed.
  const std::string big = R"({"content":")" + std::string(CoupleService::kMaxBodyBytes, 'a') + R"("})";
  const Answer answer = post("/api/v2/user/" + me_ + "/note/", big);
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(answer.ret(), CoupleService::kRetPayloadTooLarge);
  EXPECT_EQ(noteCount(), 0);
  // A small note afterwards shows that the service goes on answering after the refusal.
  EXPECT_EQ(post("/api/v2/user/" + me_ + "/note/", R"({"content":"small"})").ret(), 0);
}

TEST_F(CoupleGuards, DevicesRegisterOnlyForTheSignedInUser) {
  const QJsonObject device{{"client_id", kClientId},    {"client_secret", kClientSecret}, {"device_token", "dt"},
                           {"CID", "cid"},              {"platform", "0"}};
  // Works on a copy, so fields added for one request do not carry over into the next.
  const auto deviceWith = [&](const QJsonObject& extra) {
    QJsonObject params = device;
    for (auto it = extra.begin(); it != extra.end(); ++it) {
      params.insert(it.key(), it.value());
    }
    return params;
  };
  // The final false leaves out the access token, so even his own id gets a 401. With his token but
  // her id, the answer is 403.
  EXPECT_EQ(request("POST", "/api/v2/device/", deviceWith({{"user_id", me_}}), false).status, 401);
  const Answer someoneElse =
      request("POST", "/api/v2/device/", deviceWith({{"user_id", QString::number(couple_.femaleId)}}));
  EXPECT_EQ(someoneElse.status, 403);
  EXPECT_EQ(request("POST", "/api/v2/device/", deviceWith({{"user_id", me_}})).ret(), 0);
  // No user_id is sent here, so the device falls to the user the token belongs to, as the rows
  // below confirm.
  EXPECT_EQ(request("PUT", "/api/v2/device/", deviceWith({})).ret(), 0);
  const auto rows = service_->database().query("SELECT user_id FROM devices");
  // The two accepted requests leave one row each although they name the same device, and the two
  // refused ones leave none. Without this size check the loop would pass on an empty table.
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.value(QStringLiteral("user_id")).toInteger(), couple_.maleId);
  }
}

}  // namespace
