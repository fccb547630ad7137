#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

using namespace couple_test;

TEST_F(CoupleStandin, APostedPictureSetReadsAsOneImageEntryPerPicture) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const QString me = QString::number(couple_.maleId);
  // The phone sends the pictures' fields as side-by-side lists, each the JSON text of an array.
  const auto posted = request("POST", "/api/v2/user/" + me + "/note/",
                              {{"resource_type", 5}, {"description", "两张"}, {"event_happen_datetime", 1500000000},
                               {"hosts", R"(["img.korrin.test","img.korrin.test"])"}, {"paths", R"(["a.jpg","b.jpg"])"},
                               {"widths", "[300,200]"}, {"heights", "[200,100]"}});
  ASSERT_EQ(posted.ret(), 0);
  const auto note = request("GET", QStringLiteral("/api/v2/note/%1/").arg(posted.data()["id"].toInteger()), {});
  for (const auto* answer : {&posted, &note}) {
    const auto resource = answer->data()["resource"];
    EXPECT_EQ(resource["description"].toString(), QStringLiteral("两张"));
    EXPECT_FALSE(resource.toObject().contains(QStringLiteral("paths")));
    const QJsonArray images = resource["images"].toArray();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1]["host"].toString(), "img.korrin.test");
    EXPECT_EQ(images[1]["path"].toString(), "b.jpg");
    EXPECT_EQ(images[1]["width"].toInt(), 200);
    EXPECT_EQ(images[1]["height"].toInt(), 100);
  }
}

TEST_F(CoupleStandin, ANoteReadsInFullForEitherPartnerAndADeletedOneSaysSo) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const QString me = QString::number(couple_.maleId);
  const auto posted = request("POST", "/api/v2/user/" + me + "/note/",
                              {{"content", "海边"}, {"resource_type", 2}, {"emotion", 1}, {"event_happen_datetime", 1500000000},
                               {"host", "img.korrin.test"}, {"path", "a.jpg"}, {"width", 300}, {"height", 200}});
  ASSERT_EQ(posted.ret(), 0);
  const qint64 id = posted.data()["id"].toInteger();
  const QString path = QStringLiteral("/api/v2/note/%1/").arg(id);
  // The post is answered with the note as it reads: the phone puts that answer at the top of its feed.
  EXPECT_EQ(posted.data()["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(posted.data()["resource"]["content"].toString(), QStringLiteral("海边"));
  EXPECT_EQ(posted.data()["resource"]["path"].toString(), "a.jpg");
  EXPECT_GT(posted.data()["last_update_timestamp"].toInteger(), 0);

  // The author's side: media under "resource", the note's own fields at the top, no comments yet.
  auto note = request("GET", path, {});
  ASSERT_EQ(note.ret(), 0);
  EXPECT_EQ(note.data()["id"].toInteger(), id);
  EXPECT_EQ(note.data()["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(note.data()["resource_type"].toInt(), 2);
  EXPECT_EQ(note.data()["emotion"].toInt(), 1);
  EXPECT_EQ(note.data()["event_happen_datetime"].toInteger(), 1500000000);
  EXPECT_EQ(note.data()["resource"]["host"].toString(), "img.korrin.test");
  EXPECT_EQ(note.data()["resource"]["path"].toString(), "a.jpg");
  EXPECT_EQ(note.data()["resource"]["content"].toString(), QStringLiteral("海边"));
  EXPECT_EQ(note.data()["comments_count"].toInt(), 0);

  // The partner reads the same note, with her comment counted.
  token_ = signIn(2).data()["token"]["access_token"].toString();
  ASSERT_EQ(request("POST", path + "comment/", {{"content", "好看"}, {"comment_to_comment_id", "0"}}).ret(), 0);
  note = request("GET", path, {});
  ASSERT_EQ(note.ret(), 0);
  EXPECT_EQ(note.data()["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(note.data()["comments_count"].toInt(), 1);

  // Another couple and an unknown id are refused; a deleted note, and its comments, say it was deleted.
  const auto others = service_->seedCouple(QStringLiteral("them@korrin.test"), md5("x"));
  const QString herToken = token_;
  token_ = service_->issueTokens(others.maleId).accessToken;
  EXPECT_EQ(request("GET", path, {}).status, 403);
  token_ = herToken;
  const auto unknown = request("GET", QStringLiteral("/api/v2/note/%1/").arg(id + 1000), {});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.ret(), standin::CoupleService::kRetNotFound);
  ASSERT_EQ(request("DELETE", path, {}).ret(), 0);
  for (const QString& gone : {path, path + "comment/"}) {
    SCOPED_TRACE(gone.toStdString());
    const auto answer = request("GET", gone, {{"page", "1"}, {"limit", "10"}});
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.ret(), 20013);
  }
}

}  // namespace
