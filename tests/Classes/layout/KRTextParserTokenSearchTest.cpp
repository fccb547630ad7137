// The parser finds emoticons and "{...}" tokens by hand and leaves only the other tokens to the token pattern; its
// node lists must be those of searching with the pattern alone, on any text.
#include "Classes/layout/KRTextParser.h"
#include "tests/Classes/layout/TokenSearchByPattern.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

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
  std::mt19937 random(20261212);
  for (int i = 0; i < 6000; ++i) {
    QString text;
    const int count = 1 + int(random() % 16);
    for (int k = 0; k < count; ++k) text += pieces[int(random() % pieces.size())];
    texts << text;
  }
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const auto parsed = KRTextParser::parseString(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, tokenSearchByPatternAlone(text));
  }
}
