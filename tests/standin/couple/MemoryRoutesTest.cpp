#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

using namespace couple_test;

TEST_F(CoupleStandin, ASecondAnniversaryForADayChangesTheFirst) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const QString me = QString::number(couple_.maleId);
  const QString path = "/api/v2/user/" + me + "/favorite/";
  const auto first = request("POST", path, {{"date", "2014-02-14"}, {"favorite_type", "53"}, {"description", "初见"}});
  ASSERT_EQ(first.ret(), 0);
  EXPECT_EQ(first.data()["type"].toInt(), 53);
  const auto second = request("POST", path, {{"date", "2014-02-14"}, {"favorite_type", "50"}, {"description", "改了"}});
  ASSERT_EQ(second.ret(), 0);
  EXPECT_EQ(second.data()["id"].toInteger(), first.data()["id"].toInteger());
  EXPECT_EQ(second.data()["description"].toString(), QStringLiteral("改了"));
  EXPECT_EQ(second.data()["type"].toInt(), 50);
  EXPECT_NE(request("POST", path, {{"date", "2014-02-15"}, {"description", "x"}}).data()["id"].toInteger(),
            first.data()["id"].toInteger());
  const auto all = request("GET", QStringLiteral("/api/v2/lover/%1/favorite/").arg(couple_.loversId), {});
  EXPECT_EQ(all.data().toArray().size(), 2);
  EXPECT_NE(request("POST", path, {{"description", "no day"}}).ret(), 0);
}

// A saved anniversary is live (the phone hides records without a live status) and belongs to who added it, in the
// reply, the full list, the synchronisation and the feed alike; the partner's change of it is an edit that keeps
// it his (the phones colour it by its owner).
TEST_F(CoupleStandin, ASavedAnniversaryIsLiveAndStaysWithWhoAddedItEverywhere) {
  token_ = signIn(1).data()["token"]["access_token"].toString();
  const QString him = QString::number(couple_.maleId);
  const auto saved = request("POST", "/api/v2/user/" + him + "/favorite/",
                             {{"date", "2026-11-11"}, {"favorite_type", "20"}, {"description", "第一次牵手"},
                              {"status", 25}, {"owner_user_id", 1}});
  ASSERT_EQ(saved.ret(), 0);
  EXPECT_EQ(saved.data()["status"].toInt(), 1);
  EXPECT_EQ(saved.data()["owner_user_id"].toInteger(), couple_.maleId);

  // What each road says of the one anniversary: its status, owner and description.
  const auto seen = [&] {
    std::vector<std::tuple<QString, int, qint64, QString>> out;
    const auto add = [&out](const QString& road, const QJsonValue& f) {
      out.emplace_back(road, f["status"].toInt(), f["owner_user_id"].toInteger(), f["description"].toString());
    };
    add("list", request("GET", QStringLiteral("/api/v2/lover/%1/favorite/").arg(couple_.loversId), {}).data()[0]);
    const auto chunks = request("GET", "/api/v3/sync/full/", {{"start_update_count", "0"}, {"end_update_count", "100"}})
                            .data()["chunks"].toArray();
    for (const QJsonValue c : chunks) {
      if (c["chunk_type"].toInt() != 1) add("sync", c["chunk_content"]);
    }
    for (const QJsonValue a : request("GET", QStringLiteral("/api/v3/lover/%1/activity/").arg(couple_.loversId), {})
                             .data()["activities"].toArray()) {
      if (a["content_type"].toInt() == 2) add("feed", a["content"]);
    }
    return out;
  };
  using Seen = std::vector<std::tuple<QString, int, qint64, QString>>;
  const QString hand = QStringLiteral("第一次牵手");
  EXPECT_EQ(seen(), (Seen{{"list", 1, couple_.maleId, hand}, {"sync", 1, couple_.maleId, hand},
                          {"feed", 1, couple_.maleId, hand}}));

  token_ = signIn(2).data()["token"]["access_token"].toString();
  const QString her = QString::number(couple_.femaleId);
  const auto edited = request("POST", "/api/v2/user/" + her + "/favorite/",
                              {{"date", "2026-11-11"}, {"favorite_type", "53"}, {"description", "牵手"}});
  ASSERT_EQ(edited.ret(), 0);
  EXPECT_EQ(edited.data()["id"].toInteger(), saved.data()["id"].toInteger());
  const QString changed = QStringLiteral("牵手");
  EXPECT_EQ(edited.data()["owner_user_id"].toInteger(), couple_.maleId);
  EXPECT_EQ(seen(), (Seen{{"list", 31, couple_.maleId, changed}, {"sync", 31, couple_.maleId, changed},
                          {"feed", 31, couple_.maleId, changed}}));
}

}  // namespace
