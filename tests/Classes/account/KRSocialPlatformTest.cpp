/*
 * Pins the two-way mapping between platform identifiers and integer codes, and the check value
 * computed from a user id, a platform code and a configurable salt.
 */
#include "Classes/account/KRSocialPlatform.h"
#include "tests/Classes/account/ConfigurationScope.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

TEST(KRSocialPlatform, CodesAndIdentifiersMapBothWays) {
  const struct {
    const char* identifier;
    int code;
  } rows[] = {{"sina", 1}, {"qq", 2}, {"wxsession", 3}};
  for (const auto& row : rows) {
    EXPECT_EQ(KRSocialPlatform::codeForIdentifier(QLatin1String(row.identifier)), row.code);
    EXPECT_EQ(KRSocialPlatform::identifierForCode(row.code), QLatin1String(row.identifier));
  }
  // QZone and the WeChat timeline share but never sign in.
  EXPECT_EQ(KRSocialPlatform::codeForIdentifier(QStringLiteral("qzone")), 0);
  EXPECT_EQ(KRSocialPlatform::codeForIdentifier(QStringLiteral("wxtimeline")), 0);
  // Codes 0 and 4 sit just outside the mapped range 1 to 3; 0 is also the answer for an identifier
  // without a code, so it must not turn back into a name.
  EXPECT_TRUE(KRSocialPlatform::identifierForCode(0).isEmpty());
  EXPECT_TRUE(KRSocialPlatform::identifierForCode(4).isEmpty());
}

TEST(KRSocialPlatform, CheckValueDependsOnUserAndPlatformAndFollowsTheConfiguredSalt) {
  // These literals hold for the salt in force before the override below, so they must be checked
  // first. The first two differ only in platform code.
  EXPECT_EQ(KRSocialPlatform::ukey(QStringLiteral("1234567"), 2), QStringLiteral("a0b8e4dddb"));
  EXPECT_EQ(KRSocialPlatform::ukey(QStringLiteral("1234567"), 3), QStringLiteral("881f438020"));
  EXPECT_EQ(KRSocialPlatform::ukey(QStringLiteral("oX_9"), 1), QStringLiteral("3cfa5dd34d"));
  ConfigurationScope configuration;
  configuration.set(QStringLiteral("social"), {{QStringLiteral("ukey_salt"), QStringLiteral("x")}});
  // Same user and platform as the first check, so only the salt can change the result.
  EXPECT_NE(KRSocialPlatform::ukey(QStringLiteral("1234567"), 2), QStringLiteral("a0b8e4dddb"));
}

}  // namespace
