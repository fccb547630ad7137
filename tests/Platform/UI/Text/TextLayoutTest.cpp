/*
 * Checks text measuring, wrapping, truncation and attributed runs against numbers worked out by
 * hand, and checks that a layout made from an earlier one equals a layout made from scratch. Fixed
 * metrics stand in for real fonts through a TextMetrics::Scope, which must be alive while text is
 * measured, so each width is a cluster count times a constant. The later tests edit a text, lay it
 * out both with and without the previous layout, and compare lines and pieces exactly. A counting
 * variant of the metrics then shows how much measuring the reuse saves.
 */
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

using namespace ui;

namespace {

// 10-point text: 5 points per cluster, lines 10 high, baseline 8 below the top.
class FixedMetricsTest : public ::testing::Test {
 protected:
  // Must stay declared before font_: members are built in order and destroyed in reverse, so the
  // fixed metrics are in place for the font's whole life.
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
  Font font_ = Font::systemFontOfSize(10);

  // Zero lines means no limit, as the wrapping cases below rely on.
  [[nodiscard]] TextLayout layout(const QString& text, double width, int lines = 0,
                                  LineBreakMode mode = LineBreakMode::WordWrap) const {
    TextLayout::Options o;
    o.maxWidth = width;
    o.maxLines = lines;
    o.lineBreakMode = mode;
    return {text, font_, o};
  }

  static std::vector<QString> texts(const TextLayout& l) {
    std::vector<QString> out;
    for (std::size_t i = 0; i < l.lines().size(); ++i) {
      out.push_back(l.lineText(i));
    }
    return out;
  }
};

using Lines = std::vector<QString>;

}  // namespace

TEST_F(FixedMetricsTest, FontMetricsComeFromTheProvider) {
  // The fixed metrics scale with the point size: 0.8 of it above the baseline and 0.2 below, the
  // latter given as a negative number. At size 10 that is 8 and -2, and the line height is their
  // distance, 10.
  EXPECT_DOUBLE_EQ(font_.ascender(), 8);
  EXPECT_DOUBLE_EQ(font_.descender(), -2);
  EXPECT_DOUBLE_EQ(font_.lineHeight(), 10);
  EXPECT_DOUBLE_EQ(Font::boldSystemFontOfSize(20).lineHeight(), 20);
  EXPECT_TRUE(Font::boldSystemFontOfSize(20).isBold());
  EXPECT_EQ(Font::fontWithName(QStringLiteral("HelveticaNeue-Thin"), 12).fontName(),
            QStringLiteral("HelveticaNeue-Thin"));
}

TEST_F(FixedMetricsTest, SingleLineAndWrappedMeasurement) {
  // Eleven clusters of 5 points each make 55, and the space counts like a letter.
  EXPECT_EQ(StringDrawing::sizeWithFont(QStringLiteral("hello world"), font_), (Size{55, 10}));
  EXPECT_EQ(StringDrawing::sizeWithFont(QStringLiteral("ab\ncdef"), font_), (Size{20, 20}));
  EXPECT_EQ(StringDrawing::sizeWithFont(QString(), font_), (Size{0, 0}));
  // A width of 40 holds 8 clusters, so "hello " stays on the first line and "world" moves down.
  // The space at the break hangs and is not counted, which leaves 25 as the widest line. A height
  // of 0 sets no limit.
  EXPECT_EQ(StringDrawing::sizeWithFont(QStringLiteral("hello world"), font_, {40, 0}), (Size{25, 20}));
  // Only whole lines that fit the height count.
  EXPECT_EQ(StringDrawing::sizeWithFont(QStringLiteral("aa bb cc dd"), font_, {10, 25}), (Size{10, 20}));
  // Without UsesLineFragmentOrigin the text is measured as one line and the width of 40 is
  // ignored; with the flag, the same call wraps.
  const Rect one = StringDrawing::boundingRect(QStringLiteral("hello world"), {40, 1000}, 0, {font_});
  EXPECT_EQ(one.size, (Size{55, 10}));
  const Rect wrapped = StringDrawing::boundingRect(QStringLiteral("hello world"), {40, 1000},
                                                   StringDrawing::UsesLineFragmentOrigin, {font_});
  EXPECT_EQ(wrapped.size, (Size{25, 20}));
}

TEST_F(FixedMetricsTest, WrappingTable) {
  struct Case {
    const char* name;
    QString text;
    double width;
    int lines;
    LineBreakMode mode;
    Lines expected;
  };
  // At 5 points a cluster, a width of 40 holds 8 clusters, 30 holds 6 and 12 holds 2. Line texts
  // keep their trailing space but drop the line break. The ellipsis takes up one cluster: at width
  // 30, five letters remain beside it, and truncation in the middle splits them into two before
  // and three after. A space just before a tail ellipsis is dropped, as in "ccc ddd…". Clip keeps
  // all ten letters in the line although only six fit.
  const Case cases[] = {
      {"words", "hello world", 40, 0, LineBreakMode::WordWrap, {"hello ", "world"}},
      {"long word falls back to clusters", "abcdefghij", 20, 0, LineBreakMode::WordWrap, {"abcd", "efgh", "ij"}},
      {"character wrap", "hello world", 40, 0, LineBreakMode::CharWrap, {"hello wo", "rld"}},
      {"explicit breaks", "ab\n\ncd", 100, 0, LineBreakMode::WordWrap, {"ab", "", "cd"}},
      {"CJK breaks between ideographs",
       QStringLiteral("你好世界你好"),
       12,
       0,
       LineBreakMode::WordWrap,
       {QStringLiteral("你好"), QStringLiteral("世界"), QStringLiteral("你好")}},
      {"line limit clips in word wrap",
       "aaa bbb ccc ddd eee",
       40,
       2,
       LineBreakMode::WordWrap,
       {"aaa bbb ", "ccc ddd "}},
      {"line limit ends with an ellipsis",
       "aaa bbb ccc ddd eee",
       40,
       2,
       LineBreakMode::TruncatingTail,
       {"aaa bbb ", QStringLiteral("ccc ddd\u2026")}},
      {"one line truncated at the tail",
       "abcdefghij",
       30,
       1,
       LineBreakMode::TruncatingTail,
       {QStringLiteral("abcde\u2026")}},
      {"one line truncated at the head",
       "abcdefghij",
       30,
       1,
       LineBreakMode::TruncatingHead,
       {QStringLiteral("\u2026fghij")}},
      {"one line truncated in the middle",
       "abcdefghij",
       30,
       1,
       LineBreakMode::TruncatingMiddle,
       {QStringLiteral("ab\u2026hij")}},
      {"one line that fits is left alone", "abc", 30, 1, LineBreakMode::TruncatingTail, {"abc"}},
      {"one line clipped", "abcdefghij", 30, 1, LineBreakMode::Clip, {"abcdefghij"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextLayout l = layout(c.text, c.width, c.lines, c.mode);
    EXPECT_EQ(texts(l), c.expected);
  }
  // Dropping "eee" counts as truncation even in word wrap, where no ellipsis marks it.
  EXPECT_TRUE(layout(QStringLiteral("aaa bbb ccc ddd eee"), 40, 2).isTruncated());
  EXPECT_FALSE(layout(QStringLiteral("aaa bbb"), 40, 2).isTruncated());
  EXPECT_DOUBLE_EQ(layout(QStringLiteral("hello world"), 40).lines()[0].width, 25);  // hanging space
  // The ellipsis is part of the measured width: five letters and the mark make 6 × 5.
  EXPECT_DOUBLE_EQ(layout(QStringLiteral("abcdefghij"), 30, 1, LineBreakMode::TruncatingTail).size().width, 30);
}

TEST_F(FixedMetricsTest, EmojiAndCombinedClustersAreNeverSplit) {
  const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");                        // thumbs up, skin tone
  const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // joined family
  const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3");
  const QString accented = QStringLiteral("e\u0301");
  const QString text = thumbs + family + flag + accented + thumbs;
  // The boundaries include both 0 and the end of the text, so five clusters give six of them.
  EXPECT_EQ(GraphemeClusters::boundaries(text).size(), 6u);
  EXPECT_EQ(StringDrawing::sizeWithFont(text, font_).width, 25);
  // Two clusters a line; any split inside a cluster would leave a broken piece.
  const TextLayout l = layout(text, 12, 0, LineBreakMode::CharWrap);
  EXPECT_EQ(texts(l), (Lines{thumbs + family, flag + accented, thumbs}));
  const TextLayout words = layout(text, 12);
  EXPECT_EQ(texts(words), (Lines{thumbs + family, flag + accented, thumbs}));
  // A width of 17 holds three clusters, so two whole ones stay and the ellipsis takes the third
  // place.
  const TextLayout tail = layout(text, 17, 1, LineBreakMode::TruncatingTail);
  EXPECT_EQ(texts(tail), (Lines{thumbs + family + QStringLiteral("\u2026")}));
}

TEST_F(FixedMetricsTest, RunsOfDifferentFontsSetTheLineHeight) {
  AttributedString s(QStringLiteral("ab"), {font_});
  s.appendString(QStringLiteral("CD"), {Font::systemFontOfSize(20)});
  // This run has no font of its own and falls back to the default font set in the options below.
  s.appendString(QStringLiteral("\nef"));
  TextLayout::Options o;
  o.defaultFont = font_;
  o.lineSpacing = 3;
  const TextLayout l(s, o);
  ASSERT_EQ(l.lines().size(), 2u);
  EXPECT_DOUBLE_EQ(l.lines()[0].width, 30);  // 2 × 5 + 2 × 10
  // The tallest run decides for the whole line: the 20-point font gives height 20 and baseline 0.8
  // × 20 = 16. The next line starts after the spacing, at 20 + 3 = 23, and is 10 high, so the
  // total is 33. Spacing is added between lines and not after the last.
  EXPECT_DOUBLE_EQ(l.lines()[0].height, 20);
  EXPECT_DOUBLE_EQ(l.lines()[0].baseline, 16);
  EXPECT_DOUBLE_EQ(l.lines()[1].top, 23);
  EXPECT_EQ(l.size(), (Size{30, 33}));
}

TEST(AttributedString, RangesSplitAndMergeRuns) {
  AttributedString s(QStringLiteral("hello world"), {Font::systemFontOfSize(10), Color::black()});
  // The numbers are a start and a length: 6 and 5 cover "world". addAttributes merges, so the
  // missing font leaves the existing one in place.
  s.addAttributes({std::nullopt, Color::red()}, 6, 5);
  // setAttributes replaces instead of merging, so "h" loses its black colour. The three runs are
  // now "h", "ello " and "world".
  s.setAttributes({Font::systemFontOfSize(20)}, 0, 1);
  ASSERT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.attributesAtIndex(0).font->pointSize(), 20);
  EXPECT_FALSE(s.attributesAtIndex(0).foregroundColor.has_value());
  EXPECT_EQ(*s.attributesAtIndex(3).foregroundColor, Color::black());
  EXPECT_EQ(*s.attributesAtIndex(7).foregroundColor, Color::red());
  EXPECT_EQ(s.attributesAtIndex(7).font->pointSize(), 10);  // kept by addAttributes
  // The letter stands at 4 and 7, in two different runs. The match recolours just those positions,
  // so index 8 stays red.
  s.addAttributesForMatches({std::nullopt, Color::blue()}, QRegularExpression(QStringLiteral("o")));
  EXPECT_EQ(*s.attributesAtIndex(4).foregroundColor, Color::blue());
  EXPECT_EQ(*s.attributesAtIndex(7).foregroundColor, Color::blue());
  EXPECT_EQ(*s.attributesAtIndex(8).foregroundColor, Color::red());
}

// A layout made after an edit from the one before it has the lines, pieces and size of one made from scratch,
// whichever paragraphs the edit touched, joined or split, and wherever line breaks and clusters lie.
TEST_F(FixedMetricsTest, EditedLayoutEqualsOneMadeAnew) {
  // Offsets and lengths count UTF-16 units: from "at", "removed" units are replaced by "inserted".
  struct Edit {
    const char* name;
    QString before;
    qsizetype at;
    qsizetype removed;
    QString inserted;
  };
  // The line breaks are at 26, 37 and 38, so the empty paragraph lies at 38, and the edits below
  // depend on these offsets. Removing 25 units from 10, for instance, ends at 35, inside "one",
  // and so takes the first break with it. Changing this text means working the offsets out again.
  const QString three = QString::fromUtf8("first paragraph wraps here\nsecond one\n\nfourth 字字字字字字字字 end");
  const std::vector<Edit> edits{
      {"type in the middle paragraph", three, 30, 0, "x"},
      {"type in the first", three, 3, 0, "yy "},
      {"type in the last", three, three.size() - 2, 0, "z"},
      {"append", three, three.size(), 0, "!"},
      {"delete a line break, joining two", three, 26, 1, ""},
      {"split a paragraph", three, 33, 0, "\n"},
      {"type into the empty paragraph", three, 38, 0, "new"},
      {"replace across paragraphs", three, 10, 25, "joined"},
      {"delete everything", three, 0, three.size(), ""},
      {"start from nothing", "", 0, 0, "a\nb"},
      {"end with a line break", "one\ntwo", 7, 0, "\n"},
      {"line feed after a carriage return", "one\rtwo\nthree", 4, 0, "\n"},
      {"carriage return before a line feed", "one\ntwo\nthree", 3, 0, "\r"},
      {"emoji cluster grows", QString::fromUtf8("a\n👨‍👩 b\nc"), 7, 0, QString::fromUtf8("\u200D👧")},
      {"no change", three, 5, 0, ""},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    for (const double width : {0.0, 40.0, 100.0}) {
      TextLayout::Options o;
      o.maxWidth = width;
      o.defaultFont = font_;
      const TextLayout before(AttributedString(e.before), o);
      // replace() changes the string it is called on, hence the copy: each width has to start from
      // the same text.
      const QString after = QString(e.before).replace(e.at, e.removed, e.inserted);
      const TextLayout edited(AttributedString(after), o, before);
      const TextLayout anew(AttributedString(after), o);
      // This has to be an ASSERT, because the loop below indexes both layouts by the count of the
      // new one. The same holds for the pieces.
      ASSERT_EQ(edited.lines().size(), anew.lines().size()) << width;
      for (std::size_t i = 0; i < anew.lines().size(); ++i) {
        const auto& a = edited.lines()[i];
        const auto& b = anew.lines()[i];
        ASSERT_EQ(a.pieces.size(), b.pieces.size()) << width << " line " << i;
        for (std::size_t k = 0; k < a.pieces.size(); ++k) {
          EXPECT_EQ(a.pieces[k].start, b.pieces[k].start) << width << " line " << i;
          EXPECT_EQ(a.pieces[k].length, b.pieces[k].length) << width << " line " << i;
        }
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.baseline, b.baseline);
        EXPECT_EQ(a.height, b.height);
      }
      EXPECT_EQ(edited.size(), anew.size()) << width;
      EXPECT_EQ(edited.isTruncated(), anew.isTruncated());
    }
  }
}

// Reuse needs the same setting: another width, a line limit or a font of the text's own lays everything out.
TEST_F(FixedMetricsTest, EditedLayoutWithAnotherSettingIsMadeAnew) {
  TextLayout::Options wide;
  wide.maxWidth = 100;
  wide.defaultFont = font_;
  TextLayout::Options narrow = wide;
  narrow.maxWidth = 20;
  TextLayout::Options limited = narrow;
  limited.maxLines = 1;
  limited.lineBreakMode = LineBreakMode::TruncatingTail;
  const QString text = "abcdef\nghij";
  const TextLayout before(AttributedString(text), wide);
  // A width of 20 holds four clusters, so "abcdef" breaks after "abcd". With the limit of one
  // line, three letters and the ellipsis fill it. Lines kept from the layout at width 100 would
  // show here as an unbroken "abcdef".
  EXPECT_EQ(texts(TextLayout(AttributedString(text + "k"), narrow, before)), (Lines{"abcd", "ef", "ghij", "k"}));
  EXPECT_EQ(texts(TextLayout(AttributedString(text + "k"), limited, before)), (Lines{"abc\u2026"}));
  // The font now comes from the text itself and not from the options. At size 20 a cluster is 10
  // wide, so "abcdef" gives 60 and two lines of 20 give 40.
  AttributedString big(text + "k", Font::systemFontOfSize(20));
  EXPECT_EQ(TextLayout(big, wide, before).size(), Size(60, 40));
}

namespace {

// Widths and positions are compared exactly, not within a tolerance, since a reused line must
// carry the very same numbers. A failing ASSERT leaves only this function, so a caller that loops
// has to check for a fatal failure itself.
void expectSameLines(const TextLayout& edited, const TextLayout& anew) {
  ASSERT_EQ(edited.lines().size(), anew.lines().size());
  for (std::size_t i = 0; i < anew.lines().size(); ++i) {
    const auto& a = edited.lines()[i];
    const auto& b = anew.lines()[i];
    ASSERT_EQ(a.pieces.size(), b.pieces.size()) << "line " << i;
    for (std::size_t k = 0; k < a.pieces.size(); ++k) {
      ASSERT_EQ(a.pieces[k].start, b.pieces[k].start) << "line " << i;
      ASSERT_EQ(a.pieces[k].length, b.pieces[k].length) << "line " << i;
    }
    ASSERT_EQ(a.width, b.width) << "line " << i;
    ASSERT_EQ(a.top, b.top) << "line " << i;
    ASSERT_EQ(a.baseline, b.baseline) << "line " << i;
  }
  EXPECT_EQ(edited.size(), anew.size());
}

// Fixed metrics that count the clusters they are asked to measure.
class CountingMetrics final : public TextMetrics {
 public:
  // Mutable because the measuring methods are const. Only the batch call advances() adds to it,
  // and tests set it back to zero before the step they want to count.
  mutable std::size_t measured = 0;
  [[nodiscard]] double advance(QStringView cluster, const Font& font) const override {
    return fixed_.advance(cluster, font);
  }
  void advances(QStringView text, const std::vector<std::pair<int, int>>& clusters, const Font& font,
                std::vector<double>& out) const override {
    // Counts first, then passes the batch to a separate metrics object, so whatever that object
    // calls inside itself cannot add to the count a second time.
    measured += clusters.size();
    fixed_.advances(text, clusters, font, out);
  }
  [[nodiscard]] double ascender(const Font& font) const override { return fixed_.ascender(font); }
  [[nodiscard]] double descender(const Font& font) const override { return fixed_.descender(font); }
  [[nodiscard]] double lineHeight(const Font& font) const override { return fixed_.lineHeight(font); }

 private:
  FixedTextMetrics fixed_;
};

// Repeats the phrase until it is long enough, then cuts to exactly the size asked for in UTF-16
// units. The phrase has no line break, so the result is one paragraph, and no surrogate pairs, so
// the cut can fall anywhere without halving a character.
QString longParagraph(qsizetype size) {
  QString text;
  while (text.size() < size) {
    text += QString::fromUtf8("今天一起去看海[/微笑]，晚上吃了火锅 and walked home. ");
  }
  text.truncate(size);
  return text;
}

}  // namespace

// Edits inside one long paragraph, each laid out from the layout before it: words that move up or down a line,
// spaces, emoji, line breaks made and removed, edits at either end. Every result is the layout made anew.
TEST_F(FixedMetricsTest, EditsInsideALongParagraphEqualALayoutMadeAnew) {
  // The pieces are picked to disturb what lies around them. The last is a combining accent that
  // joins the cluster before it, "\r" and "\n" can meet and form one break, and the long word and
  // the run of ideographs push later text onto other lines.
  const std::vector<QString> pieces{"好",
                                    " ",
                                    "a",
                                    "，",
                                    "[/微笑]",
                                    QString::fromUtf8("👨‍👩‍👧"),
                                    "\n",
                                    "字字字字字字字字字字字字",
                                    "extraordinarily ",
                                    "\r",
                                    QString::fromUtf8("́")};
  for (const double width : {0.0, 37.0, 100.0, 173.0}) {
    SCOPED_TRACE(width);
    TextLayout::Options o;
    o.maxWidth = width;
    o.defaultFont = font_;
    QString text = longParagraph(700);
    auto layout = std::make_unique<TextLayout>(AttributedString(text), o);
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, restarted for each width, so a failing step comes back
    // on every run. Unsigned arithmetic wraps by definition, and the shift drops the low bits,
    // which repeat soonest in this kind of generator. The bound must not be zero.
    const auto next = [&seed](std::uint32_t bound) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % bound;
    };
    for (int step = 0; step < 150; ++step) {
      // One more than the size, so that the end of the text can be chosen too and an empty text
      // still gives a valid bound. The offset may fall inside a cluster or a surrogate pair; both
      // layouts must agree even then.
      const auto at = qsizetype(next(std::uint32_t(text.size()) + 1));
      const int kind = int(next(4));
      // Removes 1 to 12 units, but no more than are left: at 698 of 700 that is at most 2. At the
      // end of the text kind 0 has nothing to remove and inserts instead, while kind 1 removes the
      // last unit there and inserts anywhere else. An empty text therefore always gets an
      // insertion.
      if (kind == 0 && at < text.size()) {
        text.remove(at, std::min<qsizetype>(text.size() - at, 1 + next(12)));
      } else if (kind == 1 && at == text.size() && !text.isEmpty()) {
        text.chop(1);
      } else {
        text.insert(at, pieces[next(std::uint32_t(pieces.size()))]);
      }
      SCOPED_TRACE(step);
      auto edited = std::make_unique<TextLayout>(AttributedString(text), o, *layout);
      expectSameLines(*edited, TextLayout(AttributedString(text), o));
      // The ASSERTs in the helper return only from the helper. Without this check the loop would
      // go on building on a layout already known to be wrong.
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
      // The edited layout becomes the base of the next step, not the one made anew, so up to 150
      // reuses build on each other and a small slip in what is carried over can surface later.
      layout = std::move(edited);
    }
  }
}

// A keystroke in the middle or at the end of a 10,000-character paragraph measures the clusters around it, not
// the paragraph.
TEST(EditedLayout, AKeystrokeInALongParagraphMeasuresOnlyAroundIt) {
  // The test keeps its own pointer beside the scope's, so that it can read and reset the count
  // while layouts use the same object.
  const auto metrics = std::make_shared<CountingMetrics>();
  TextMetrics::Scope scope(metrics);
  TextLayout::Options o;
  o.maxWidth = 345;
  o.defaultFont = Font::systemFontOfSize(16);
  const QString text = longParagraph(10000);
  const TextLayout before(AttributedString(text), o);
  for (const qsizetype at : {qsizetype(5000), text.size()}) {
    SCOPED_TRACE(at);
    // Clears what the layout before the edit, or the previous round, has added, so the next count
    // belongs to the edited layout alone.
    metrics->measured = 0;
    const QString after = QString(text).insert(at, "好");
    const TextLayout edited(AttributedString(after), o, before);
    // At size 16 a cluster is 8 wide and a line of 345 holds 43 of them, so 200 clusters are less
    // than five lines out of more than two hundred.
    EXPECT_LT(metrics->measured, 200U);
    metrics->measured = 0;
    expectSameLines(edited, TextLayout(AttributedString(after), o));
    // The layout made from scratch in the line above has to measure nearly the whole text. This
    // shows that the counter works and that the low count before it comes from reuse.
    EXPECT_GT(metrics->measured, 9000U);
  }
}
