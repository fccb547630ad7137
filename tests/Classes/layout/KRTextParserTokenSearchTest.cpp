// The parser finds every token by hand, without the token pattern; its node lists must be those of searching with
// the pattern alone, on any text.
#include "Classes/layout/KRTextParser.h"
#include "tests/Classes/layout/TokenSearchByPattern.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

// Fixed texts come first, then random ones, and both run through the same comparison. The fixed
// ones set valid tokens beside near misses: U+212A, which folds to "k", U+9FA6 and U+4DFF, the
// neighbours of 龥 and 一, and line separators inside a token.
TEST(KRTextParserTokenSearch, SameNodesAsThePatternAlone) {
  QStringList texts = {
      QString::fromUtf8("[/开心][/OK][/oK][/Ok][/\u212A][/o\u212A][/ok ][/ ok][/开心 ][/开o][/][/]]"),
      QString::fromUtf8("[[/开心]]  [/龥][/一][/\u9FA6][/\u4DFF][/开心"),
      QString::fromUtf8("@<uid:12,nick:小明>[/开心]{url:http://a.b,text:链接}[/ok]{text:红,color:#ff0000}"),
      QString::fromUtf8("{src:pic.jpg,width:10,height:20}[/晚安]\n[/ok]\r\n{url:x,text:[/开心]}"),
      QString::fromUtf8("<uid:1,nick:a[/开心]>[/开心] @ < { [ ] / ok"),
      QString::fromUtf8("no tokens at all, just [ brackets ] and / slashes"),
      QString::fromUtf8("{Src:a}{\u017Frc:b}{src:}}{src:\n}{src:x\u2028}{src:y}"),
      QString::fromUtf8("{text:a,COLOR:#AbCdEf}{text:b,color:#12345g,color:#000000}{text:c\r,color:#000000}"),
      QString::fromUtf8("{url:a,TEXT:b}{url:a}b,text:c}}{url:a\u0085,text:b}{url:a,text:b\u000Bc}{URL:x,text:y}"),
  };
  // Random texts from pieces that start, end or break tokens.
  const QStringList pieces = {
      "[",
      "/",
      "]",
      "ok",
      "OK",
      QString(QChar(0x212A)),
      QString::fromUtf8("开心"),
      "{",
      "}",
      "url:",
      ",text:",
      "text:",
      ",color:#ff6699",
      "src:",
      "<",
      ">",
      "uid:7",
      ",nick:",
      "@",
      "\n",
      "a b",
      "[/",
      "[/ok]",
      "[/开心]",
      "é",
      ",",
      QString::fromUtf8("龥"),
      QString(QChar(0x9FA6)),
      "{src:",
      "{text:",
      "{url:",
      ",TEXT:",
      ",Color:#",
      "#",
      "12ab3C",
      "g",
      QString(QChar(0x017F)),  // long s, which folds to "s"
      "{S",
      "rc:",
      "\r",
      QString(QChar(0x2028)),
      QString(QChar(0x85)),
      "\v",
  };
  // The seed is fixed, and the standard defines the sequence of mt19937, so each run builds the
  // same texts and a failure can be repeated.
  std::mt19937 random(20261212);
  for (int i = 0; i < 6000; ++i) {
    QString text;
    // Between 1 and 16 pieces: a draw of 35 leaves 3 and gives 4 pieces.
    const int count = 1 + int(random() % 16);
    // Pieces are joined without a gap, so tokens also arise across the seams, as "[/", "ok" and
    // "]" do together.
    for (int k = 0; k < count; ++k) text += pieces[int(random() % pieces.size())];
    texts << text;
  }
  for (const QString& text : texts) {
    // Names the text in a failure message, which would otherwise not tell which of the thousands
    // of texts differed.
    SCOPED_TRACE(text.toStdString());
    const auto parsed = KRTextParser::parseString(text);
    // No text here is null, since each random one gets at least one non-empty piece, so a missing
    // list is an error.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, tokenSearchByPatternAlone(text));
  }
}

// Mentions, and tokens at the text's ends, next to surrogate pairs and to each other.
TEST(KRTextParserTokenSearch, MentionsAndEdgesAsThePatternCutsThem) {
  // Besides tokens cut off at the end, these try letters and digits that resemble those of the
  // keywords, such as U+0131, U+0130 and the Arabic digit U+0661, and line separators within a
  // nick.
  QStringList texts = {
      QString(),
      QStringLiteral(""),
      QStringLiteral("@"),
      QStringLiteral("<"),
      QStringLiteral("@<"),
      QStringLiteral("<uid:1,nick:a>"),
      QStringLiteral("@<uid:1,nick:a>"),
      QStringLiteral("@@<uid:1,nick:a>@"),
      QStringLiteral("@ <uid:1,nick:a>"),
      QStringLiteral("<<uid:1,nick:a>>"),
      QStringLiteral("<uid:1,nick:>>"),
      QStringLiteral("<uid:1,nick:>"),
      QStringLiteral("<uid:1,nick:a"),
      QStringLiteral("<uid:,nick:a>"),
      QStringLiteral("<uid:1a,nick:a>"),
      QStringLiteral("<uid:0123456789,nick:a,nick:b>c>"),
      QStringLiteral("<UID:1,NICK:a><Uid:2,Nick:b>"),
      QString::fromUtf8("<uid:1,nic\u212A:a><uid:\u0661,nick:a><\u0131d:1,nick:a><u\u0130d:1,nick:a>"),
      QStringLiteral("<uid:1,nick:\n><uid:1,nick:a\r><uid:1,nick:a\u2028b><uid:1,nick:\u0085>"),
      QStringLiteral("<uid:1,nick:a\u0085>b>"),
      QString::fromUtf8("<uid:1,nick:\U0001F600><uid:1,nick:\U0001F600>>\U0001F600@<uid:2,nick:\U0001F600x>"),
      QString::fromUtf8("\U0001F600[/开心]\U0001F600{text:\U0001F600,color:#000000}\U0001F600"),
      QString::fromUtf8("{src:\U0001F600}{url:\U0001F600,text:\U0001F600}[/\U0001F600]"),
      QString::fromUtf8("\xED\xA0\x80<uid:1,nick:\xED\xB0\x80>"),  // lone surrogates become replacement characters
      QString(QChar(0xD83D)) + QStringLiteral("<uid:1,nick:") + QChar(0xDE00) + QStringLiteral(">") + QChar(0xD83D),
      QStringLiteral("<uid:1,nick:a>[/ok]{url:a,text:b}<uid:2,nick:b>"),
      QStringLiteral("{url:<uid:1,nick:a>,text:b}<uid:1,nick:{text:a,color:#000000}>"),
      QString::fromUtf8("[/开心<uid:1,nick:a>][/<uid:1,nick:a>ok]{src:<uid:1,nick:}>"),
      QStringLiteral("{text:a,color:#00000"),
      QStringLiteral("{url:a,text:"),
      QStringLiteral("[/o"),
      QStringLiteral("[/ok"),
      QStringLiteral("[/"),
      QStringLiteral("{"),
      QStringLiteral("["),
      QStringLiteral("\n[/ok]\n"),
  };
  // Random texts from pieces of mentions and what may stand around them.
  const QStringList pieces = {
      "@",
      "<",
      ">",
      "uid:",
      "UID:",
      "<uid:",
      "@<uid:",
      "1",
      "42",
      ",nick:",
      ",NICK:",
      ",nic",
      QString(QChar(0x212A)),
      ":",
      "a",
      "\n",
      "\r",
      QString(QChar(0x2028)),
      QString(QChar(0x85)),
      QString::fromUtf8("\U0001F600"),
      QString(QChar(0xD83D)),
      QString(QChar(0xDE00)),
      "[/ok]",
      "{url:a,text:b}",
      ",",
      "}",
      "{",
      QString::fromUtf8("小明"),
  };
  // The seed differs from the test above and is fixed as well, so these texts can be reproduced
  // too.
  std::mt19937 random(20261213);
  for (int i = 0; i < 6000; ++i) {
    QString text;
    const int count = 1 + int(random() % 12);
    // The halves 0xD83D and 0xDE00 are pieces of their own. Side by side in that order they form
    // U+1F600; otherwise they stay lone surrogates, so both kinds reach the parser.
    for (int k = 0; k < count; ++k) text += pieces[int(random() % pieces.size())];
    texts << text;
  }
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const auto parsed = KRTextParser::parseString(text);
    // Only the first fixed text is null. The parser returns no list for it, so the loop must go on
    // before the list is dereferenced below.
    if (text.isNull()) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed);
    // Compares the complete lists. An emoji takes two QChars, so a boundary that is off by one
    // beside it shows up as a difference.
    EXPECT_EQ(*parsed, tokenSearchByPatternAlone(text));
  }
}
