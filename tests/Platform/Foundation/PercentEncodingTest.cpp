/*
 * Checks percent-encoding of UTF-8 text with a caller-chosen set of further characters to escape,
 * and the strict decoding that reverses it. Encoded cases are decoded again and must give back
 * their text.
 */
#include "Platform/Foundation/PercentEncoding.h"

#include <gtest/gtest.h>

namespace {

using fnd::PercentEncoding;

TEST(PercentEncoding, EncodesWithReservedSets) {
  struct Case {
    QString text;
    QString reserved;
    const char* expected;
  };
  // With no reserved set the delimiters & = / ? # stay bare, but a percent sign is escaped
  // regardless, or "100%" could not be decoded again.
  const Case cases[] = {
      {QStringLiteral("a-b_c.d~e"), QLatin1String(PercentEncoding::kReservedAll), "a-b_c.d~e"},
      {QStringLiteral("a b&c=d/e?f#g"), QString(), "a%20b&c=d/e?f#g"},
      {QStringLiteral("a b&c=d/e?f#g"), QLatin1String(PercentEncoding::kReservedAll), "a%20b%26c%3Dd%2Fe%3Ff%23g"},
      {QStringLiteral("!*'();:@&=+$,/?%#[]"), QLatin1String(PercentEncoding::kReservedAll),
       "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {QStringLiteral("100%"), QString(), "100%25"},
      {QStringLiteral("a+b"), QStringLiteral("+"), "a%2Bb"},
      {QStringLiteral("中文 😀"), QString(), "%E4%B8%AD%E6%96%87%20%F0%9F%98%80"},
      {QStringLiteral("<\"{|}\\^`>"), QString(), "%3C%22%7B%7C%7D%5C%5E%60%3E"},
  };
  for (const auto& c : cases) {
    const QString encoded = PercentEncoding::encode(c.text, c.reserved);
    EXPECT_EQ(encoded, QLatin1String(c.expected)) << c.text.toStdString();
    EXPECT_EQ(PercentEncoding::decode(encoded), c.text) << c.text.toStdString();
  }
}

TEST(PercentEncoding, DecodeRefusesBrokenEscapesAndBadUtf8) {
  // %C3 and %E4%B8 are cut-off UTF-8 sequences, %FF never occurs in UTF-8, and %C0%AF is an
  // overlong slash.
  for (const char* bad : {"%", "%4", "abc%", "%ZZ", "%G1", "%C3", "%FF", "%E4%B8", "%C0%AF"}) {
    EXPECT_FALSE(PercentEncoding::decode(QLatin1String(bad)).has_value()) << bad;
  }
  // Lower-case hex digits count, unescaped non-ASCII text passes through, and a plus stays a plus
  // instead of becoming a space.
  EXPECT_EQ(PercentEncoding::decode(QStringLiteral("%e4%b8%ad😀+")), QStringLiteral("中😀+"));
  EXPECT_EQ(PercentEncoding::decode(QString()), QString());
}

}  // namespace
