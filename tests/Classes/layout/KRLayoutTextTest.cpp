#include "Classes/layout/KRDrawItemEmotion.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRLayoutText.h"
#include "Classes/layout/KRTextParser.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "LayoutTestSupport.h"
#include "Platform/Foundation/Regex.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace {

using layouttest::texts;

class KRLayoutTextTest : public layouttest::LayoutTest {
 protected:
  const ui::Font f10 = ui::Font::systemFontOfSize(10);
  const ui::Color black = ui::Color::black();

  // Lays out one 10-point string from the origin and closes the last line, so the result is ready
  // to read. The rectangle's height of 0 sets no limit; only maxLine does, and INT_MAX means none.
  KRLayoutText lay(const QString& text, double width, int maxLine = INT_MAX) {
    KRLayoutText layouter(ui::Rect(0, 0, width, 0), maxLine);
    layouter.setString(text, f10, black);
    layouter.finish();
    return layouter;
  }
};

struct BreakCase {
  const char* name;
  const char* text;
  double width;
  int maxLine;
  // An empty line produces no item, so this list can be shorter than lineNumber.
  QStringList lines;  // item texts in order
  int lineNumber;
};

class LineBreaking : public KRLayoutTextTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreaking, ItemsAndLines) {
  const BreakCase& c = GetParam();
  const KRLayoutText layouter = lay(QString::fromUtf8(c.text), c.width, c.maxLine);
  EXPECT_EQ(texts(layouter.layoutList()), c.lines) << c.name;
  EXPECT_EQ(layouter.lineNumber(), c.lineNumber) << c.name;
}

// Widths are chosen against 5 points per character. At 45 points "hello world" needs 55, so
// "world" moves down whole. With one line of 30 points six characters fit, but the dots take 15
// and leave room for three. A text that fills its line exactly must not open another, and a line
// feed at the very end adds none either. At widths of 3 and 0 every character still gets a line of
// its own, otherwise the layout would never advance.
INSTANTIATE_TEST_SUITE_P(
    KRLayoutText, LineBreaking,
    ::testing::Values(BreakCase{"fits_one_line", "hello", 100, INT_MAX, {"hello"}, 1},
                      BreakCase{"english_word_moves_whole", "hello world", 45, INT_MAX, {"hello ", "world"}, 2},
                      BreakCase{
                          "long_word_cut_at_line_end", "abcdefghijklmnop", 50, INT_MAX, {"abcdefghij", "klmnop"}, 2},
                      BreakCase{"chinese_cut_anywhere", "一二三四五六七八", 30, INT_MAX, {"一二三四五六", "七八"}, 2},
                      // Characters go until the dots fit: "..." is wider than the character it replaces.
                      BreakCase{"limit_ends_with_dots", "一二三四五六七八", 30, 1, {"一二三..."}, 1},
                      BreakCase{"english_limit_ends_with_dots", "hello world again", 45, 1, {"hello..."}, 1},
                      BreakCase{"two_words_line_feed", "ab\ncd", 100, INT_MAX, {"ab", "cd"}, 2},
                      BreakCase{"trailing_line_feed_adds_nothing", "ab\n", 100, INT_MAX, {"ab"}, 1},
                      BreakCase{"second_line_feed_adds_empty_line", "ab\n\n", 100, INT_MAX, {"ab"}, 2},
                      BreakCase{"crlf_counts_once", "ab\r\ncd", 100, INT_MAX, {"ab", "cd"}, 2},
                      BreakCase{"exact_fill_closes_line", "abcd", 20, INT_MAX, {"abcd"}, 1},
                      BreakCase{"mention_draws_nothing", "@<uid:12,nick:bob>hi", 100, INT_MAX, {"hi"}, 1},
                      BreakCase{"picture_token_draws_nothing", "{src:a.png}hi", 100, INT_MAX, {"hi"}, 1},
                      BreakCase{"over_wide_character_takes_own_line", "ab", 3, INT_MAX, {"a", "b"}, 2},
                      BreakCase{"zero_width_rect_still_ends", "abc", 0, INT_MAX, {"a", "b", "c"}, 3}),
    [](const auto& test) { return std::string(test.param.name); });

// Every item's kind, frame and text for runs that wrap by measuring: words kept whole, long words and CJK cut,
// emoticons, links and coloured runs carried over, limits with dots, clusters, and a smaller run after them.
struct FrameCase {
  const char* name;
  const char* text;
  double width;
  // Zero stands for no limit; the test turns it into INT_MAX.
  int maxLine;
  int lines;
  double height;
  const char* items;  // "kind x y w h text|" per item: T text, U link, E emoticon
};

class LineFrames : public KRLayoutTextTest, public ::testing::WithParamInterface<FrameCase> {};

// Writes the items as one string, so a failed comparison shows the whole layout at once and not
// just the first differing number.
QString describe(const KRDrawItemList& items) {
  QString out;
  for (const auto& item : items) {
    const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
    const bool emoticon = std::dynamic_pointer_cast<KRDrawItemEmotion>(item) != nullptr;
    // Links are asked for first because a link item also casts to a text item and would otherwise
    // be written as T. A question mark stands for any kind the table does not expect.
    out += std::dynamic_pointer_cast<KRDrawItemURL>(item) ? u'U' : text ? u'T' : emoticon ? u'E' : u'?';
    const ui::Rect& r = item->rect();
    for (const double v : {r.origin.x, r.origin.y, r.size.width, r.size.height}) out += u' ' + QString::number(v);
    if (text) out += u' ' + text->text();
    out += u'|';
  }
  return out;
}

// The rectangle starts at (3, 5), so an item placed without the origin shows up. The 6-point run
// after the main text checks that the position, line height and limit left by the first run carry
// over correctly.
TEST_P(LineFrames, KindsFramesAndTexts) {
  const FrameCase& c = GetParam();
  KRLayoutText layouter(ui::Rect(3, 5, c.width, 0), c.maxLine > 0 ? c.maxLine : INT_MAX);
  layouter.setString(QString::fromUtf8(c.text), f10, black);
  layouter.setString(QString::fromUtf8("又 small[/开心]"), ui::Font::systemFontOfSize(6), black);
  layouter.finish();
  EXPECT_EQ(describe(layouter.layoutList()), QString::fromUtf8(c.items));
  EXPECT_EQ(layouter.lineNumber(), c.lines);
  EXPECT_DOUBLE_EQ(layouter.totalHeight(), c.height);
}

// In the cjk case 47 points hold nine characters, which gives lines of 9, 9 and 2 and a height of
// 14 + 14 + 10 = 38. Link text is cut at any character, while coloured text wraps by words. An
// emoticon keeps 2 points free on both sides: after "ab" ends at 13 it sits at 15, and the next
// text starts at 27. The small run is centred in the 10-point line, hence its offset of 2. In the
// over_wide case nothing is left between the emoticon's margins, so its width is 0.
INSTANTIATE_TEST_SUITE_P(
    KRLayoutText, LineFrames,
    ::testing::Values(
        FrameCase{"words_then_long_word", "hello world again, supercalifragilistic end", 60, 0, 5, 66,
                  "T 3 5 60 10 hello world |T 3 19 60 10 again, |T 3 33 60 10 supercalifra|T 3 47 60 10 gilistic end|"
                  "T 3 63 21 6 又 small|E 26 61 6 6|"},
        FrameCase{"cjk", "一二三四五六七八九十一二三四五六七八九十", 47, 0, 3, 38,
                  "T 3 5 47 10 一二三四五六七八九|T 3 19 47 10 十一二三四五六七八|"
                  "T 3 33 10 10 九十|T 13 35 21 6 又 small|E 36 33 6 6|"},
        FrameCase{"emoticons_wrap", "ab[/开心]cd[/爱心][/ok]efghij[/开心]", 52, 0, 3, 38,
                  "T 3 5 10 10 ab|E 15 5 10 10|T 27 5 10 10 cd|E 39 5 10 10|E 5 19 10 10|T 17 19 30 10 efghij|"
                  "E 5 33 10 10|T 17 35 21 6 又 small|E 40 33 6 6|"},
        FrameCase{"link_wraps", "go {url:http://a.b/c%2Cd,text:read the weather here} now", 48, 0, 4, 52,
                  "T 3 5 15 10 go |U 18 5 33 10 read t|U 3 19 48 10 he weathe|U 3 33 30 10 r here|T 33 33 18 10  |"
                  "T 3 47 15 10 now|T 18 49 21 6 又 small|E 41 47 6 6|"},
        FrameCase{"coloured_run_wraps", "x{text:a coloured run to wrap,color:#FF6699}y", 40, 0, 5, 62,
                  "T 3 5 5 10 x|T 8 5 35 10 a |T 3 19 40 10 coloured|T 3 33 40 10  run to |T 3 47 20 10 wrap|"
                  "T 23 47 5 10 y|T 28 49 15 6 又 |T 3 57 15 6 small|E 20 57 6 6|"},
        FrameCase{"words_limit", "hello world again and more words here", 45, 2, 3, 38,
                  "T 3 5 45 10 hello |T 3 19 45 10 world...|T 3 35 21 6 又 small|"},
        FrameCase{"cjk_limit", "一二三四五六七八九十一二三四五六七八九十", 33, 2, 3, 38,
                  "T 3 5 33 10 一二三四五六|T 3 19 33 10 七八九...|T 3 35 21 6 又 small|"},
        FrameCase{"line_feeds", "ab\r\ncd\n\nef", 100, 0, 4, 52,
                  "T 3 5 10 10 ab|T 3 19 10 10 cd|T 3 47 10 10 ef|T 13 49 21 6 又 small|E 36 47 6 6|"},
        FrameCase{"over_wide", "wide", 3, 0, 12, 136,
                  "T 3 5 3 10 w|T 3 19 3 10 i|T 3 33 3 10 d|T 3 47 3 10 e|T 3 63 3 6 又|T 3 71 3 6  |T 3 81 3 6 s|"
                  "T 3 91 3 6 m|T 3 101 3 6 a|T 3 111 3 6 l|T 3 121 3 6 l|E 5 131 0 6|"},
        FrameCase{"clusters", "e\u0301e\u0301 👍🏽👍🏽 🇨🇳🇨🇳 abc", 22, 0, 5, 58,
                  "T 3 5 22 10 e\u0301e\u0301 👍🏽|T 3 19 22 10 👍🏽 🇨🇳🇨🇳|T 3 33 20 10  abc|"
                  "T 3 43 21 6 又 small|E 5 53 6 6|"}),
    [](const auto& test) { return std::string(test.param.name); });

// A single line counts only its 10 points, without the 4 points of leading that each line has in
// the three-line case below.
TEST_F(KRLayoutTextTest, OneLineIsAsHighAsThePointSize) {
  const KRLayoutText one = lay(QStringLiteral("hello"), 100);
  ASSERT_EQ(one.layoutList().size(), 1u);
  EXPECT_EQ(one.layoutList()[0]->rect(), ui::Rect(0, 0, 25, 10));
  EXPECT_DOUBLE_EQ(one.totalHeight(), 10);
  // Three lines: 3 × (10 + 4) less the leading of the last (line height − point size = 0).
  EXPECT_DOUBLE_EQ(lay(QStringLiteral("a\nb\nc"), 100).totalHeight(), 42);
}

// The four characters fill the 20-point line exactly. That closes the line and reaches the limit,
// so hasmore() is true although no text remains. With 100 points the line is never full and the
// flag stays off.
TEST_F(KRLayoutTextTest, LimitSetsHasMoreAlsoWhenNothingIsLeft) {
  const KRLayoutText cut = lay(QString::fromUtf8("一二三四五六七八"), 30, 1);
  EXPECT_TRUE(cut.hasmore());
  const KRLayoutText exact = lay(QStringLiteral("abcd"), 20, 1);
  EXPECT_TRUE(exact.hasmore());
  EXPECT_FALSE(lay(QStringLiteral("abcd"), 100, 1).hasmore());
}

// A cluster here is four UTF-16 units long, so cutting by units could separate a hand from its
// skin tone. Two clusters fit in 12 points and the third moves down whole.
TEST_F(KRLayoutTextTest, ClustersAreNeverSplit) {
  // Each emoji with a skin-tone modifier is one cluster, 5 points wide.
  const QString thumbs = QString::fromUtf8("👍🏽👍🏽👍🏽");
  const KRLayoutText layouter = lay(thumbs, 12);
  const QStringList lines = texts(layouter.layoutList());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromUtf8("👍🏽👍🏽"));
  EXPECT_EQ(lines[1], QString::fromUtf8("👍🏽"));
  // The "..." cut at the limit keeps whole clusters too.
  const KRLayoutText limited = lay(thumbs + thumbs, 22, 1);
  EXPECT_EQ(texts(limited.layoutList()), QStringList{QString::fromUtf8("👍🏽...")});
}

// The width would hold the entire text, so the cut comes from the character count alone. The emoji
// goes as a whole and the dots follow the last complete character.
TEST_F(KRLayoutTextTest, MaxCharCountCutsWholeCharacters) {
  KRLayoutText layouter(ui::Rect(0, 0, 1000, 0));
  layouter.setString(QString::fromUtf8("ab😀cd"), 4, f10, black);
  layouter.finish();
  // The fourth unit would split the emoji's surrogate pair.
  EXPECT_EQ(texts(layouter.layoutList()), QStringList{QStringLiteral("ab...")});
}

// The name between the brackets is looked up as a picture, here face_01. The picture is as high as
// the font and starts 2 points in from the line's edge.
TEST_F(KRLayoutTextTest, EmoticonsSitOnTheLineAndWrapWhenTheyDoNotFit) {
  const KRLayoutText one = lay(QString::fromUtf8("[/微笑]"), 100);
  ASSERT_EQ(one.layoutList().size(), 1u);
  const auto emotion = std::dynamic_pointer_cast<KRDrawItemEmotion>(one.layoutList()[0]);
  ASSERT_TRUE(emotion);
  EXPECT_EQ(emotion->rect(), ui::Rect(2, 0, 10, 10));
  EXPECT_EQ(emotion->emotionName(), QStringLiteral("face_01"));

  // 40 points of text leave 10; the 10-point emoticon needs 14.
  const KRLayoutText wrapped = lay(QString::fromUtf8("abcdefgh[/微笑]"), 50);
  ASSERT_EQ(wrapped.layoutList().size(), 2u);
  EXPECT_EQ(wrapped.layoutList()[1]->rect(), ui::Rect(2, 14, 10, 10));
  EXPECT_EQ(wrapped.lineNumber(), 2);
}

// The combined lookup must agree with the two separate ones for known names, other letter case,
// unknown names, broken tokens and text around a token. Comparing the calls with each other, not
// with fixed values, keeps the test valid when the set of emoticons changes.
TEST_F(KRLayoutTextTest, EmoticonPlacementAnswersWhatItsTwoQuestionsAnswer) {
  const auto manager = KREmotionManager::shareManager();
  for (const char* token : {"[/开心]", "[/ok]", "[/OK]", "[/Ok]", "[/树爸爸]", "[/树妈妈]", "[/没有这个]", "[/开心a]", "[/]",
                            "[/开心][/ok]", "x[/开心]"}) {
    const QString t = QString::fromUtf8(token);
    const KREmotionManager::Placement placement = manager->placementWithHeight(16, t);
    EXPECT_EQ(placement.width, manager->getImageWidthWithHeigth(16, t)) << token;
    EXPECT_EQ(placement.pictureName, manager->getEmotionNameWithNode(t)) << token;
  }
}

// Guards against endless wrapping: an item too wide for even an empty line has to be placed there
// anyway. The width shrinks to 8 - 4 = 4 while the height stays 10, and the letter takes the third
// line.
TEST_F(KRLayoutTextTest, EmoticonWiderThanTheLineEnds) {
  // Never fits (10 > 8 − 4): each takes an empty line, clipped to it, and the flow moves on.
  const KRLayoutText layouter = lay(QString::fromUtf8("[/微笑][/微笑]x"), 8);
  ASSERT_EQ(layouter.layoutList().size(), 3u);
  EXPECT_EQ(layouter.layoutList()[0]->rect(), ui::Rect(2, 0, 4, 10));
  EXPECT_EQ(layouter.layoutList()[1]->rect(), ui::Rect(2, 14, 4, 10));
  EXPECT_EQ(layouter.lineNumber(), 3);
}

// Both pictures are wider than the line, so each moves to a line of its own and is clipped to 30
// points; the first keeps its height of 20. Only the image sizes matter here, which is why the
// pixels are never filled.
TEST_F(KRLayoutTextTest, PictureWiderThanTheLineEnds) {
  KRLayoutText layouter(ui::Rect(0, 0, 30, 0));
  layouter.setString(QStringLiteral("ab"), f10, black);
  layouter.setImage(ui::Image::make(QImage(80, 20, QImage::Format_ARGB32)));
  layouter.setLineScaleFitIcon(ui::Image::make(QImage(90, 10, QImage::Format_ARGB32)));
  layouter.finish();
  const auto& items = layouter.layoutList();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->rect(), ui::Rect(0, 14, 30, 20));
  EXPECT_EQ(items[2]->rect().size.width, 30);
  EXPECT_EQ(layouter.lineNumber(), 3);
}

// The 40 by 20 icon shrinks to the 10-point line and becomes 20 by 10. The 4 by 4 icon is not
// enlarged; it is centred instead, at (10 - 4) / 2 = 3. Its right edge, 30 + 4, is where the next
// item would start.
TEST_F(KRLayoutTextTest, InlineIconIsScaledToTheLineAndCentred) {
  KRLayoutText layouter(ui::Rect(0, 0, 100, 0));
  layouter.setString(QStringLiteral("ab"), f10, black);
  layouter.setLineScaleFitIcon(ui::Image::make(QImage(40, 20, QImage::Format_ARGB32)));
  layouter.setLineScaleFitIcon(ui::Image::make(QImage(4, 4, QImage::Format_ARGB32)));
  // Read from lineList() because finish() has not been called and the items still belong to the
  // open line.
  EXPECT_EQ(layouter.lineList()[1]->rect(), ui::Rect(10, 0, 20, 10));
  EXPECT_EQ(layouter.lineList()[2]->rect(), ui::Rect(30, 3, 4, 4));
  EXPECT_DOUBLE_EQ(layouter.layoutCurrentLineX(), 34);
}

// Five characters fit per line, so the ten-character link becomes two items. Each must carry the
// full decoded address, or a tap on the second line would lead nowhere.
TEST_F(KRLayoutTextTest, LinkThatWrapsKeepsItsAddressOnEveryLine) {
  const KRLayoutText layouter = lay(QStringLiteral("{url:http%3A//a.b/c?x=1%2C2,text:abcdefghij}"), 25);
  ASSERT_EQ(layouter.layoutList().size(), 2u);
  for (const auto& item : layouter.layoutList()) {
    const auto link = std::dynamic_pointer_cast<KRDrawItemURL>(item);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url(), QStringLiteral("http://a.b/c?x=1,2"));
    EXPECT_TRUE(link->handleTouch());
    EXPECT_EQ(link->color(), ui::Color(0, 0.5, 1, 1));
  }
  EXPECT_EQ(texts(layouter.layoutList()), (QStringList{"abcde", "fghij"}));

  KRLayoutText plain(ui::Rect(0, 0, 100, 0));
  // With touch off the run is still a link item, but it takes the caller's colour in place of the
  // link blue. The switch is set before the string is laid out.
  plain.setHandleTouch(false);
  plain.setString(QStringLiteral("{url:u,text:go}"), f10, black);
  plain.finish();
  const auto link = std::dynamic_pointer_cast<KRDrawItemURL>(plain.layoutList().at(0));
  EXPECT_FALSE(link->handleTouch());
  EXPECT_EQ(link->color(), black);
}

// The escape %2C is decoded before measuring and counts as one character: fourteen characters make
// lines of 5, 5 and 4. The colour must reach every piece of the run.
TEST_F(KRLayoutTextTest, WrappedColouredRunShowsNoMarkup) {
  const KRLayoutText layouter = lay(QStringLiteral("{text:abcdefghijkl%2Cm,color:#ff0000}"), 25);
  const QStringList lines = texts(layouter.layoutList());
  EXPECT_EQ(lines, (QStringList{"abcde", "fghij", "kl,m"}));
  for (const auto& item : layouter.layoutList()) {
    EXPECT_EQ(std::dynamic_pointer_cast<KRDrawItemText>(item)->color(), ui::Color::fromHex(0xFF0000));
  }
}

// Link and colour tokens are taken apart by hand; what they show must be what their patterns capture, on any
// token the parser cuts.
TEST_F(KRLayoutTextTest, TokenPartsAreWhatThePatternsCapture) {
  // The lazy groups stop at the first separator that lets the rest match, so a later ",text:"
  // belongs to the shown text. Letter case is ignored, which is why the pieces include ",TEXT:"
  // and ",Color:#".
  const auto linkPattern =
      fnd::Regex::compile(QStringLiteral("[{]url:(.*?),text:(.*?)[}]"), fnd::Regex::kCaseInsensitive);
  const auto colourPattern =
      fnd::Regex::compile(QStringLiteral("[{]text:(.*?),color:#([0-9a-fA-F]{6}?)[}]"), fnd::Regex::kCaseInsensitive);
  const QStringList pieces = {"{url:", "{text:", ",text:", ",TEXT:", ",color:#", ",Color:#", "ff0000", "12ab3C",
                              "g",     "}",      "a",      "%2C",    "%7D",      ",",        "#",      ":"};
  // A fixed seed makes each run produce the same tokens. The raw generator output is reduced with
  // a modulo because library distributions may give different numbers on different platforms.
  std::mt19937 random(20261212);
  int links = 0;
  int colours = 0;
  for (int i = 0; i < 4000; ++i) {
    // A token's head, a few pieces, a closing part of either kind, and a few more pieces.
    const auto some = [&](int most) {
      QString out;
      // Picks from zero up to the given number of pieces, so empty parts occur as well.
      for (int k = int(random() % (most + 1)); k > 0; --k) out += pieces[int(random() % pieces.size())];
      return out;
    };
    const bool link = random() % 2 == 0;
    QString text = (link ? "{url:" : "{text:") + some(3);
    // The ending is chosen independently of the head, so a link head can meet a colour ending.
    // Indices 6 to 8 give two valid colours and "g", which is not one.
    text += random() % 2 == 0 ? ",text:" + some(2) + "}" : ",color:#" + pieces[6 + int(random() % 3)] + "}";
    text += some(4);
    const auto nodes = KRTextParser::parseString(text);
    ASSERT_TRUE(nodes);
    for (const KRTextNode& node : *nodes) {
      const QString token = text.mid(node.range().location, node.range().length);
      // The width is far beyond any token made here, so nothing wraps and one link gives one item.
      const KRLayoutText layouter = lay(token, 100000);
      SCOPED_TRACE(token.toStdString());
      if (node.nodeType() == KRTextNodeTypeURL) {
        const auto match = linkPattern->firstMatch(token);
        ASSERT_TRUE(match);
        const QString shown = KRTextParser::decodeAtString(match->captured(token, 2)).value_or(QString());
        // A token with no text to show draws nothing, so there is no item to compare. It is left
        // out of the count too, so the minimum below refers to real comparisons.
        if (shown.isEmpty()) continue;
        ASSERT_EQ(layouter.layoutList().size(), 1u);
        const auto item = std::dynamic_pointer_cast<KRDrawItemURL>(layouter.layoutList()[0]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->url(), KRTextParser::decodeAtString(match->captured(token, 1)));
        EXPECT_EQ(item->text(), shown);
        ++links;
      } else if (node.nodeType() == KRTextNodeTypeColorText) {
        const auto match = colourPattern->firstMatch(token);
        ASSERT_TRUE(match);
        const QString shown = KRTextParser::decodeAtString(match->captured(token, 1)).value_or(QString());
        if (shown.isEmpty()) continue;
        const auto run = std::dynamic_pointer_cast<KRDrawItemText>(layouter.layoutList().at(0));
        ASSERT_TRUE(run);
        EXPECT_EQ(run->text(), shown);
        EXPECT_EQ(run->color(), *ui::Color::fromHexString(match->captured(token, 2)));
        ++colours;
      }
    }
  }
  // The pieces must make both kinds often enough to mean something.
  EXPECT_GT(links, 200);
  EXPECT_GT(colours, 200);
}

// The 10-point text sits at (20 - 10) / 2 = 5 within the 20-point line. The line feed belongs to
// the smaller run, so the next line starts 10 + 4 = 14 points down, not 24.
TEST_F(KRLayoutTextTest, SmallerFontAfterLargerSitsCentredUntilTheLineBreaks) {
  KRLayoutText layouter(ui::Rect(0, 0, 100, 0));
  layouter.setString(QStringLiteral("ab"), ui::Font::systemFontOfSize(20), black);
  layouter.setString(QStringLiteral("cd\nef"), f10, black);
  layouter.finish();
  const auto& items = layouter.layoutList();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->rect(), ui::Rect(20, 5, 10, 10));
  EXPECT_EQ(items[2]->rect(), ui::Rect(0, 14, 10, 10));
}

// Moving and tagging act on items already placed, so they come after finish(). The end of the text
// moves along, to 15 + 10 = 25. Clearing drops the items and returns the position to the
// rectangle's original corner (10, 20), not the moved one.
TEST_F(KRLayoutTextTest, TransformTagAndClear) {
  KRLayoutText layouter(ui::Rect(10, 20, 100, 0));
  layouter.setString(QStringLiteral("ab"), f10, black);
  layouter.finish();
  layouter.transform(5, 7);
  layouter.addTag(21001);
  EXPECT_EQ(layouter.layoutList()[0]->rect(), ui::Rect(15, 27, 10, 10));
  EXPECT_EQ(layouter.layoutList()[0]->tag(), 21001);
  EXPECT_DOUBLE_EQ(layouter.layoutEndX(), 25);
  layouter.clear();
  EXPECT_TRUE(layouter.layoutList().empty());
  EXPECT_EQ(layouter.lineNumber(), 0);
  EXPECT_DOUBLE_EQ(layouter.curX(), 10);
  EXPECT_DOUBLE_EQ(layouter.curY(), 20);
}

// Runs a mix of emoticons, a link, a coloured run, a mention, CJK, a line feed and an emoji
// cluster through every whole width from 1 to 120. A width that made the wrapping stall would hang
// the test.
TEST_F(KRLayoutTextTest, AnyWidthTerminatesAndKeepsTheInvariant) {
  const QString text = QString::fromUtf8(
      "Hi [/微笑]{url:http://x,text:linked words}{text:red run here,color:#ff0000} 一二三 @<uid:1,nick:n>"
      "[/树爸爸]\nsecond line 👍🏽 end");
  for (double width = 1; width <= 120; width += 1) {
    KRLayoutText layouter(ui::Rect(3, 0, width, 0));
    layouter.setString(text, f10, black);
    // Position and remaining width must always add up to the right edge, also in the middle of a
    // line, hence the check before finish(). The tolerance absorbs rounding from repeated
    // additions.
    EXPECT_NEAR(layouter.curX() + layouter.width(), 3 + width, 1e-9) << width;
    layouter.finish();
    EXPECT_GT(layouter.lineNumber(), 0) << width;
    // Wrapping splits a coloured run into pieces, and none of them may show the token's raw
    // markup.
    for (const QString& t : texts(layouter.layoutList())) EXPECT_FALSE(t.contains(QStringLiteral("color:#")));
  }
}

}  // namespace
