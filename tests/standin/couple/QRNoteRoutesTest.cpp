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
