#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace couple_test;

// A private note written onto a code reads back in the shape of every note (its words under "resource", its
// writer as owner, live); its own couple saves it once, still the writer's note at the time it was written;
// another couple can neither read nor save it.
TEST_F(CoupleStandin, APrivateCodesNoteReadsAsANoteAndOnlyItsCoupleSavesIt) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const auto written = request("POST", "/qr/PRIV1/",
                               {{"level", "200"}, {"via_platform_type", "0"}, {"note_type", "10"},
                                {"resource_type", "1"}, {"content", "只给你看"}, {"event_happen_datetime", "1700000000"}});
  ASSERT_EQ(written.ret(), 0);
  const auto read = request("GET", "/qr/PRIV1", {{"action", "json"}});
  ASSERT_EQ(read.ret(), 0);
  EXPECT_EQ(read.data()["t"].toString(), "qrnote");
  EXPECT_EQ(read.data()["resource"]["content"].toString(), QStringLiteral("只给你看"));
  EXPECT_EQ(read.data()["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(read.data()["status"].toInt(), 1);

  const auto other = service_->seedCouple(QStringLiteral("them@korrin.test"), md5("pw2"));
  token_ = service_->issueTokens(other.maleId).accessToken;
  EXPECT_EQ(request("GET", "/qr/PRIV1", {{"action", "json"}}).ret(), 20110);
  EXPECT_EQ(request("POST", "/api/v2/qrcode/qrnote/PRIV1/save/", {}).ret(), 20110);
  EXPECT_TRUE(request("GET", QStringLiteral("/api/v2/lover/%1/note/").arg(other.loversId), {}).data().toArray().isEmpty());

  token_ = signIn(2).data()["token"]["access_token"].toString();
  const auto saved = request("POST", "/api/v2/qrcode/qrnote/PRIV1/save/", {});
  ASSERT_EQ(saved.ret(), 0);
  EXPECT_EQ(saved.data()["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(saved.data()["create_timestamp"].toInteger(),
            service_->database().queryOne("SELECT created FROM qrnote_codes WHERE code = 'PRIV1'")->value("created").toInteger());
  EXPECT_EQ(saved.data()["status"].toInt(), 1);
  EXPECT_EQ(saved.data()["type"].toInt(), 10);
  EXPECT_EQ(saved.data()["event_happen_datetime"].toVariant().toLongLong(), 1700000000);
  EXPECT_EQ(saved.data()["code"].toString(), "PRIV1");
  EXPECT_EQ(saved.data()["resource"]["content"].toString(), QStringLiteral("只给你看"));

  // Saved again, by either partner, it is refused with words the phone shows; the feed keeps the one note.
  for (const int gender : {2, 1}) {
    token_ = signIn(gender).data()["token"]["access_token"].toString();
    const auto again = request("POST", "/api/v2/qrcode/qrnote/PRIV1/save/", {});
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.ret(), standin::CoupleService::kRetBadParameter);
    EXPECT_EQ(again.envelope["msg"].toString(), QStringLiteral("这个双鲤签已经保存过了"));
  }
  const auto kept = [this] {
    return service_->database()
        .queryOne("SELECT count(*) AS n FROM records WHERE kind = 'note' AND deleted = 0 AND body LIKE '%PRIV1%'")
        ->value("n")
        .toInteger();
  };
  EXPECT_EQ(kept(), 1);
  // Once that note is deleted, the code may be saved anew.
  service_->database().change("UPDATE records SET deleted = 1 WHERE kind = 'note' AND body LIKE '%PRIV1%'");
  EXPECT_EQ(request("POST", "/api/v2/qrcode/qrnote/PRIV1/save/", {}).ret(), 0);
  EXPECT_EQ(kept(), 1);
}

// A note written onto a code has its own id, the same to whoever of the couple reads it, under which both write
// and read its comments; it is in neither the feed nor the synchronisation. A code written while notes had no id
// gets one at its next lookup, and keeps it.
TEST_F(CoupleStandin, ACodesNoteIsCommentedOnUnderItsOwnId) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const auto written =
      request("POST", "/qr/OURS7/",
              {{"level", "200"}, {"via_platform_type", "0"}, {"resource_type", "1"}, {"content", "给她"}});
  ASSERT_EQ(written.ret(), 0);
  const qint64 id = written.data()["id"].toInteger();
  ASSERT_GT(id, 0);
  EXPECT_EQ(request("GET", "/qr/OURS7", {{"action", "json"}}).data()["id"].toInteger(), id);

  token_ = signIn(2).data()["token"]["access_token"].toString();
  EXPECT_EQ(request("GET", "/qr/OURS7", {{"action", "json"}}).data()["id"].toInteger(), id);
  const QString comments = QStringLiteral("/api/v2/note/%1/comment/").arg(id);
  ASSERT_EQ(request("POST", comments, {{"content", "收到"}, {"comment_to_comment_id", "0"}}).ret(), 0);
  const auto listed = request("GET", comments, {});
  ASSERT_EQ(listed.ret(), 0);
  ASSERT_EQ(listed.data()["comments"].toArray().size(), 1);
  EXPECT_EQ(listed.data()["comments"][0]["content"].toString(), QStringLiteral("收到"));
  EXPECT_EQ(request("GET", QStringLiteral("/api/v2/note/%1/").arg(id), {}).data()["resource"]["content"].toString(),
            QStringLiteral("给她"));
  EXPECT_TRUE(
      request("GET", QStringLiteral("/api/v2/lover/%1/note/").arg(couple_.loversId), {}).data().toArray().isEmpty());
  EXPECT_FALSE(service_->database().queryOne("SELECT 1 FROM sync_changes WHERE record_id = ?", {id}).has_value());

  // Written before notes on codes had ids.
  service_->database().change("INSERT INTO qrnotes(code, body) VALUES('OLD3', ?)",
                              {QStringLiteral(R"({"id":0,"content":"旧的","resource_type":1})")});
  service_->database().change(
      "INSERT INTO qrnote_codes(code, lovers_id, user_id, level, created) VALUES('OLD3', ?, ?, 200, 1700000000)",
      {couple_.loversId, couple_.maleId});
  const qint64 old = request("GET", "/qr/OLD3", {{"action", "json"}}).data()["id"].toInteger();
  EXPECT_GT(old, 0);
  EXPECT_EQ(request("GET", "/qr/OLD3", {{"action", "json"}}).data()["id"].toInteger(), old);
  EXPECT_EQ(request("POST", QStringLiteral("/api/v2/note/%1/comment/").arg(old), {{"content", "也收到"}}).ret(), 0);
}

// A stranger's open note saved is the saver's: the couple's feed has nobody else to show it as.
TEST_F(CoupleStandin, AStrangersOpenNoteIsSavedAsTheSaversNote) {
  const auto other = service_->seedCouple(QStringLiteral("them@korrin.test"), md5("pw2"));
  token_ = service_->issueTokens(other.femaleId).accessToken;
  ASSERT_EQ(request("POST", "/qr/OPEN1/", {{"level", "0"}, {"note_type", "10"}, {"resource_type", "1"},
                                           {"content", "路过的人看看"}, {"event_happen_datetime", "1700000000"}})
                .ret(),
            0);
  token_ = signIn(2).data()["token"]["access_token"].toString();
  const auto saved = request("POST", "/api/v2/qrcode/qrnote/OPEN1/save/", {});
  ASSERT_EQ(saved.ret(), 0);
  EXPECT_EQ(saved.data()["owner_user_id"].toInteger(), couple_.femaleId);
  EXPECT_EQ(saved.data()["lovers_id"].toInteger(), couple_.loversId);
  EXPECT_EQ(saved.data()["event_happen_datetime"].toVariant().toLongLong(), 1700000000);
}

}  // namespace
