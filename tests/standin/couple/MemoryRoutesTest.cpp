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

}  // namespace
