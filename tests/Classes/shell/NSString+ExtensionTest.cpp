/*
 * Checks text helpers for percent escapes, query strings, emoji codes and measured text size.
 * Escapes and emoji codes are tested in both directions, so the two halves of each pair must stay
 * in step. Bad input shows as an absent result in decoding and URL building, but as an empty text
 * in emoji conversion.
 */
#include "Classes/shell/helpers/NSString+Extension.h"

#include "Classes/notes/helpers/KREmotionManager.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

namespace {

using namespace NSString_Extension;

TEST(NSStringExtension, PercentEscapes) {
  EXPECT_EQ(encodeToPercentEscapeString(QStringLiteral("a b&c=d/中?")), QStringLiteral("a%20b%26c%3Dd%2F%E4%B8%AD%3F"));
  EXPECT_EQ(encodeToPercentEscapeString(QStringLiteral("!*'();:@&=+$,/?%#[]")),
            QStringLiteral("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"));
  // A bare plus decodes to a space, while the escaped %2B still comes out as a real plus.
  EXPECT_EQ(decodeFromPercentEscapeString(QStringLiteral("a+b%2Bc")), QStringLiteral("a b+c"));
  for (const QString& text : {QStringLiteral("中文 + 😀 & = ?"), QStringLiteral("!*'();:@&=+$,/?%#[]"), QString()}) {
    EXPECT_EQ(decodeFromPercentEscapeString(encodeToPercentEscapeString(text)), text);
  }
  EXPECT_FALSE(decodeFromPercentEscapeString(QStringLiteral("text=%ZZ")).has_value());
  // These are the first two bytes of the three-byte UTF-8 form of 中 (E4 B8 AD), so the escapes are
  // well formed but the text is not.
  EXPECT_FALSE(decodeFromPercentEscapeString(QStringLiteral("%E4%B8")).has_value());
}

TEST(NSStringExtension, AppendingQueries) {
  EXPECT_EQ(URLByAppendingQueryString(QStringLiteral("http://h/p?x=1"), QStringLiteral("y=2"))->absoluteString(),
            QStringLiteral("http://h/p?x=1&y=2"));
  EXPECT_EQ(URLByAppendingQueryString(QStringLiteral("http://h/p"), QStringLiteral("y=2"))->absoluteString(),
            QStringLiteral("http://h/p?y=2"));
  EXPECT_EQ(URLByAppendingQueryString(QStringLiteral("http://h/p"), QString())->absoluteString(),
            QStringLiteral("http://h/p"));
  // The query must arrive already escaped: the raw space is refused, not encoded.
  EXPECT_FALSE(URLByAppendingQueryString(QStringLiteral("http://h/p"), QStringLiteral("q=a b")).has_value());
}

TEST(NSStringExtension, EmojiConversionBothWays) {
  EXPECT_EQ(convertToCommonEmoticons(QStringLiteral("👍👍")), QStringLiteral("[(D)][(D)]"));
  EXPECT_EQ(convertToCommonEmoticons(QStringLiteral("好😊啊🍂")), QStringLiteral("好[):]啊[(W)]"));
  EXPECT_EQ(convertToSystemEmoticons(QStringLiteral("[(D)][:'(]x")), QStringLiteral("👍😭x"));
  // A value that is not text gives an empty string instead of its printed form, so 42 does not
  // become "42".
  EXPECT_EQ(convertToSystemEmoticons(42), QString());
  EXPECT_EQ(convertToSystemEmoticons(QVariant()), QString());
  EXPECT_EQ(convertToSystemEmoticons(QString()), QString());

  const QString all = QStringLiteral("😊😃😉😮😋😎😡😖😳😞😭😐😇😬😆😱🎅😴😕😷😯😏😑💖💔🌙🌟🌞🌈😚😍💋🌹🍂👍");
  const QString codes = convertToCommonEmoticons(all);
  EXPECT_EQ(codes,
            QStringLiteral("[):][:D][;)][:-o][:p][(H)][:@][:s][:$][:(][:'(][:|][(a)][8o|][8-|][+o(][<o)][|-)][*-)]"
                           "[:-#][:-*][^o)][8-)][(|)][(u)][(S)][(*)][(#)][(R)][(})][({)][(k)][(F)][(W)][(D)]"));
  // The round trip holds only while no two emoji share a code.
  EXPECT_EQ(convertToSystemEmoticons(codes), all);
}

TEST(NSStringExtension, MeasuresWithinTheWidth) {
  QFont font;
  // A pixel size keeps the font's size independent of the display's dots per inch.
  font.setPixelSize(16);
  const double lineHeight = sizeWithFont(QStringLiteral("a"), font, 300).height();
  EXPECT_GT(lineHeight, 0);
  EXPECT_NEAR(lineHeight, QFontMetricsF(font).lineSpacing(), 0.5);
  EXPECT_EQ(sizeWithFont(QString(), font, 300), QSizeF());
  EXPECT_NEAR(sizeWithFont(QStringLiteral("a\nb"), font, 300).height(), 2 * lineHeight, 0.01);

  const QString longText = QStringLiteral("The quick brown fox jumps over the lazy dog ").repeated(6);
  const QSizeF narrow = sizeWithFont(longText, font, 120);
  const QSizeF wide = sizeWithFont(longText, font, 100000);
  EXPECT_LE(narrow.width(), 120);
  EXPECT_GT(narrow.height(), 2 * lineHeight);
  // The 264 characters fit on one line at this width, so only wrapping explains the greater height
  // at 120.
  EXPECT_NEAR(wide.height(), lineHeight, 0.01);
  EXPECT_GT(wide.width(), narrow.width());
}

}  // namespace
