// An account made from a social platform's user: no address until one is bound, and nothing to activate.
#include "tests/standin/couple/CoupleStandinFixture.h"

namespace couple_test {
namespace {

class SocialAccount : public CoupleStandin {
 protected:
  // Signs up the platform user and signs in as them; answers the user id.
  qint64 signUpAndIn(const QString& uid, int gender) {
    const QJsonObject user{{"uid", uid}, {"platform", 3}, {"ukey", "0123456789"}, {"gender", QString::number(gender)},
                           {"nickname", "小暖"}, {"third_token", "token"}};
    EXPECT_EQ(request("POST", "/api/v2/account/thirdaccount/signup/", user, false).ret(), 0);
    QJsonObject grant = user;
    grant.insert("client_id", kClientId);
    grant.insert("client_secret", kClientSecret);
    grant.insert("grant_type", "thirdlogin");
    const auto signedIn = request("POST", "/api/v2/account/signin/", grant, false);
    EXPECT_EQ(signedIn.ret(), 0);
    const QJsonObject data = signedIn.data().toObject();
    token_ = data.value("token").toObject().value("access_token").toString();
    return data.value("user").toObject().value(gender == 2 ? "female_id" : "male_id").toInteger();
  }

  QJsonObject profile(qint64 me) {
    const auto answer = request("GET", QStringLiteral("/api/v2/user/%1/profile/").arg(me), {});
    EXPECT_EQ(answer.ret(), 0);
    return answer.data().toObject().value("user").toObject();
  }
};

TEST_F(SocialAccount, HasNoAddressAndCountsAsActivatedUntilOneIsBound) {
  // Two platform users, so two couples without an address may stand side by side.
  signUpAndIn(QStringLiteral("wx-1"), 2);
  const qint64 me = signUpAndIn(QStringLiteral("wx-2"), 1);
  for (const char* who : {"male", "female"}) {
    SCOPED_TRACE(who);
    const QJsonObject user = profile(me).value(QLatin1String(who)).toObject();
    EXPECT_TRUE(user.value("email").toString().isEmpty()) << user.value("email").toString().toStdString();
    EXPECT_EQ(user.value("status").toInt(-1), 0);
  }
  EXPECT_EQ(profile(me).value("male").toObject().value("nickname").toString(), QStringLiteral("小暖"));

  // An address bound later waits for its activation like any other.
  EXPECT_EQ(request("POST", "/api/v2/account/thirdaccount/complete/",
                    {{"email", "warm@korrin.test"}, {"password", md5("secret")}})
                .ret(),
            0);
  const QJsonObject bound = profile(me).value("male").toObject();
  EXPECT_EQ(bound.value("email").toString(), QStringLiteral("warm@korrin.test"));
  EXPECT_EQ(bound.value("status").toInt(), 1);
}

}  // namespace
}  // namespace couple_test
