/*
 * Pins down how a text is cut into typed ranges and how token values are escaped, made readable
 * and split into blocks. A table of texts runs through parseString(), and each expected list
 * covers its text from end to end without gaps, plain stretches included. The other tests cover
 * null input, the type rule, escaping and block sizes.
 */
#include "Classes/layout/KRTextParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The table uses these types: 0 plain text, 2 emoticon, 3 link, 4 mention with @, 5 mention
// without it, 6 coloured text, 7 picture, 8 line break. Location and length count QString
// characters.
struct Expected {
  int type;
  qsizetype location;
  qsizetype length;
};

struct ParseCase {
  const char* name;
  QString text;
  std::vector<Expected> nodes;
};

class ParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, NodeList) {
  const ParseCase& c = GetParam();
  const auto nodes = KRTextParser::parseString(c.text);
  ASSERT_TRUE(nodes.has_value());
  // Stops here on a mismatch, since the loop indexes both lists with the same counter.
  ASSERT_EQ(nodes->size(), c.nodes.size()) << c.name;
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    EXPECT_EQ((*nodes)[i].nodeType(), c.nodes[i].type) << c.name << " node " << i;
    EXPECT_EQ((*nodes)[i].range().location, c.nodes[i].location) << c.name << " node " << i;
    EXPECT_EQ((*nodes)[i].range().length, c.nodes[i].length) << c.name << " node " << i;
  }
}

QString u8(const char* s) { return QString::fromUtf8(s); }

// Each case's name becomes part of the test name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    KRTextParser, ParserCases,
    ::testing::Values(
        ParseCase{"chinese_then_emoticon", u8("你好[/微笑]"), {{0, 0, 2}, {2, 2, 5}}},
        ParseCase{"line_feed", u8("a\nb"), {{0, 0, 1}, {8, 1, 1}, {0, 2, 1}}},
        ParseCase{"lone_line_feed", u8("\n"), {{8, 0, 1}}},
        ParseCase{"crlf_gives_two_breaks", u8("\r\n"), {{8, 0, 1}, {8, 1, 1}}},
        ParseCase{"mention_with_at", u8("@<uid:12,nick:bob>hi"), {{4, 0, 18}, {0, 18, 2}}},
        ParseCase{"mention_without_at", u8("<uid:12,nick:bob>"), {{5, 0, 17}}},
        ParseCase{"text_without_colour_is_plain", u8("{text:abc}"), {{0, 0, 10}}},
        ParseCase{"picture_with_size", u8("{src:a.jpg,width:10,height:20}"), {{7, 0, 30}}},
        ParseCase{"empty_picture_is_plain", u8("{src:}"), {{0, 0, 6}}},
        ParseCase{"adjacent_tokens", u8("[/ok][/哈哈]"), {{2, 0, 5}, {2, 5, 5}}},
        ParseCase{"upper_case_ok_is_emoticon", u8("[/OK]"), {{2, 0, 5}}},
        ParseCase{"upper_case_keyword_is_plain_token", u8("x{TEXT:a,color:#ffffff}"), {{0, 0, 1}, {0, 1, 22}}},
        ParseCase{"link", u8("go {url:http://a.b/c,text:here} now"), {{0, 0, 3}, {3, 3, 28}, {0, 31, 4}}},
        ParseCase{"coloured", u8("{text:hi,color:#FF0000}"), {{6, 0, 23}}},
        ParseCase{"token_never_spans_line_break", u8("{text:a\nb,color:#ffffff}"), {{0, 0, 7}, {8, 7, 1}, {0, 8, 16}}},
        ParseCase{"latin_emoticon_is_plain", u8("[/abc]"), {{0, 0, 6}}},
        ParseCase{"lazy_ends_at_first_brace", u8("{url:a,text:b}}"), {{3, 0, 14}, {0, 14, 1}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(KRTextParser, NullAndEmptyTexts) {
  EXPECT_FALSE(KRTextParser::parseString(QString()).has_value());
  // Empty but not null: it gives an empty list, whereas a null string gives no list at all.
  const auto empty = KRTextParser::parseString(QStringLiteral(""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// The rest of the token is not needed to find the type. Case matters: "<U" gives 0, just as the
// {TEXT:...} token in the table comes out plain.
TEST(KRTextParser, TypeRuleLooksAtTwoCharacters) {
  const struct {
    const char* token;
    int type;
  } cases[] = {{"[x", 2}, {"@x", 4}, {"<u", 5}, {"<U", 0}, {"{s", 7}, {"{t", 6}, {"{u", 3}, {"{x", 0}, {"ab", 0}};
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.token);
    EXPECT_EQ(KRTextParser::getType(text, {0, text.size()}), c.type) << c.token;
  }
}

TEST(KRTextParser, EscapingRoundTrips) {
  // The encoded value must be free of the characters that separate or close a token's fields. "%3A
  // literal" already looks escaped and must still come back unchanged, so the percent sign needs
  // escaping too.
  for (const char* value : {"a%b", "x:y,z}", "%3A literal", "100%}", "", "平常"}) {
    const QString v = QString::fromUtf8(value);
    const auto encoded = KRTextParser::encodeAtString(v);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_FALSE(encoded->contains(u'}'));
    EXPECT_FALSE(encoded->contains(u':'));
    EXPECT_FALSE(encoded->contains(u','));
    EXPECT_EQ(KRTextParser::decodeAtString(encoded), v) << value;
  }
  EXPECT_EQ(KRTextParser::decodeAtString(QStringLiteral("%3E%7B")), QStringLiteral(">{"));
  EXPECT_FALSE(KRTextParser::encodeAtString(std::nullopt).has_value());
  EXPECT_FALSE(KRTextParser::decodeAtString(std::nullopt).has_value());
}

TEST(KRTextParser, ReadableTextAndBlocks) {
  EXPECT_EQ(KRTextParser::parseToReadableString(QString::fromUtf8("a[/微笑]{src:x.png}{url:u,text:t}")),
            QString::fromUtf8("a[表情][图片]{url:u,text:t}"));

  EXPECT_EQ(KRTextParser::splitTextIntoSmallBlocks(QString(1999, u'a')).size(), 1);
  QString text(4500, u'a');
  // The full stop at index 1950 ends the first block, giving 1951 characters. The remaining 2549
  // have no stop, so they are cut at 2000, which leaves 549 for the third block.
  text[1950] = u'.';
  const QStringList blocks = KRTextParser::splitTextIntoSmallBlocks(text);
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_EQ(blocks[0].size(), 1951);
  EXPECT_EQ(blocks[1].size(), 2000);
  EXPECT_EQ(blocks.join(QString()), text);
}

}  // namespace
