/*
 * Checks Base64 in the standard and the URL-safe alphabet, both ways, and that malformed text
 * decodes to an empty optional instead of partial bytes.
 */
#include "Platform/Foundation/Base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, StandardAndUrlSafeAlphabetsWithPadding) {
  struct Case {
    QByteArray data;
    const char* standard;
    const char* urlSafe;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg=="},
      {"fo", "Zm8=", "Zm8="},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {QByteArray("\xfb\xff\xbf", 3), "+/+/", "-_-_"},
      {QByteArray("\xff", 1), "/w==", "_w=="},
  };
  // The bytes fb ff bf split into the six-bit values 62, 63, 62, 63, the two places where the
  // alphabets differ.
  for (const auto& c : cases) {
    EXPECT_EQ(fnd::Base64::encode(c.data), QLatin1String(c.standard));
    EXPECT_EQ(fnd::Base64::encodeUrlSafe(c.data), QLatin1String(c.urlSafe));
    EXPECT_EQ(fnd::Base64::decode(QLatin1String(c.standard)), c.data);
    EXPECT_EQ(fnd::Base64::decodeUrlSafe(QLatin1String(c.urlSafe)), c.data);
  }
}

TEST(Base64, MalformedTextDecodesToNothing) {
  for (const char* bad : {"Zg=", "Z", "Zm9v!", "-_-_"}) {
    EXPECT_FALSE(fnd::Base64::decode(QLatin1String(bad)).has_value()) << bad;
  }
  // Neither decoder accepts the other alphabet's signs.
  EXPECT_FALSE(fnd::Base64::decodeUrlSafe(QStringLiteral("+/+/")).has_value());
  EXPECT_FALSE(fnd::Base64::decode(QStringLiteral("Zm9v中")).has_value());
}

}  // namespace
