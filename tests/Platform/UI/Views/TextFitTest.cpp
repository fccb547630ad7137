// The cut-text check over a view tree: what it reports, what it leaves alone by design, and how it names a view.

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/TextFit.h"
#include "tests/support/UIDriver.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace ui;

namespace {

std::shared_ptr<Label> label(const QString& text, double points, const Rect& frame, int lines = 1) {
  auto l = std::make_shared<Label>(frame);
  l->setText(text);
  l->setFont(Font::systemFontOfSize(points));
  l->setNumberOfLines(lines);
  return l;
}

QStringList cutTexts(const std::vector<TextFit::Cut>& cuts) {
  QStringList texts;
  for (const auto& cut : cuts) texts << cut.text;
  return texts;
}

// Fixed metrics: a 10-point line is 10 high, its glyphs 8 above the baseline and 2 below.
class TextFitTest : public korrintest::UITestCase {
 protected:
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
};

TEST_F(TextFitTest, ReportsGlyphsPastTheirBoxAndLeavesWhatIsWholeByDesign) {
  allowCutText();
  auto screen = std::make_shared<View>(Rect{0, 0, 320, 480});
  window()->addSubview(screen);
  // Whole: the line in its box, a line shortened with "…", lines left out by the line limit.
  screen->addSubview(label(QStringLiteral("whole"), 10, {0, 0, 100, 10}));
  screen->addSubview(label(QStringLiteral("a line far too long for its box"), 10, {0, 12, 40, 10}));
  screen->addSubview(label(QStringLiteral("one two three four five six"), 10, {0, 24, 40, 25}, 0));
  // Cut: 20-point digits in a box made for 15.
  screen->addSubview(label(QStringLiteral("4687"), 20, {0, 50, 100, 15}));
  // A rounded (clipping) button's title larger than the button.
  auto button = std::make_shared<Button>(Rect{0, 70, 100, 12});
  button->setClipsToBounds(true);
  button->setTitle(QStringLiteral("title"), 0);
  button->titleLabel()->setFont(Font::systemFontOfSize(20));
  screen->addSubview(button);
  // A text field's line larger than the field.
  auto field = std::make_shared<TextField>(Rect{0, 90, 100, 12});
  field->setFont(Font::systemFontOfSize(20));
  field->setPlaceholder(QStringLiteral("field"));
  screen->addSubview(field);
  // A clipping ancestor cuts a label that overhangs it and hides one wholly outside it.
  auto clip = std::make_shared<View>(Rect{0, 110, 100, 10});
  clip->setClipsToBounds(true);
  clip->addSubview(label(QStringLiteral("clipped"), 10, {0, 5, 100, 10}));
  clip->addSubview(label(QStringLiteral("hidden by the clip"), 10, {0, 30, 100, 10}));
  screen->addSubview(clip);
  // Scrolled half out of a scroll view: not cut.
  auto scroll = std::make_shared<ScrollView>(Rect{0, 130, 100, 20});
  scroll->setContentSize({100, 100});
  scroll->addSubview(label(QStringLiteral("scrolled"), 10, {0, 15, 100, 10}));
  screen->addSubview(scroll);
  // Cut geometry nobody sees: a hidden label, a transparent one, one outside the window.
  auto hidden = label(QStringLiteral("hidden"), 20, {0, 160, 100, 5});
  hidden->setHidden(true);
  screen->addSubview(hidden);
  auto transparent = label(QStringLiteral("transparent"), 20, {0, 170, 100, 5});
  transparent->setAlpha(0);
  screen->addSubview(transparent);
  screen->addSubview(label(QStringLiteral("away"), 20, {1000, 0, 100, 5}));

  const auto cuts = TextFit::check(*window());
  EXPECT_EQ(cutTexts(cuts), (QStringList{"4687", "title", "field", "clipped"})) << TextFit::describe(cuts).toStdString();
  ASSERT_EQ(cuts.size(), 4U);
  // The digits: drawn from the box's top, 16 above the baseline and 4 below, so 5 pass its foot.
  EXPECT_EQ(cuts[0].path, QStringLiteral("Window > View > Label[3]"));
  EXPECT_EQ(TextFit::describe(cuts[0]),
            QStringLiteral("Window > View > Label[3] \"4687\": glyphs 40.0 x 20.0 pass the 100.0 x 15.0 that shows by "
                           "5.0 below"));
  EXPECT_TRUE(cuts[1].path.startsWith(QStringLiteral("Window > View > Button[4] > ")));
  // The field's line sits on its middle: cut at both edges.
  EXPECT_TRUE(TextFit::describe(cuts[2]).endsWith(QStringLiteral("by 4.0 below, 4.0 above")));
  EXPECT_EQ(cuts[3].path, QStringLiteral("Window > View > View[6] > Label[0]"));

  // Given the height its font needs, the digits show whole.
  screen->subviews()[3]->setFrame({0, 50, 100, 20});
  EXPECT_EQ(cutTexts(TextFit::check(*window())), (QStringList{"title", "field", "clipped"}));
}

TEST_F(TextFitTest, LineBoxGrowsALowBoxOnItsMiddle) {
  const Font font = Font::systemFontOfSize(20);
  EXPECT_EQ(TextFit::lineBox({5, 50, 100, 15}, font), (Rect{5, 47.5, 100, 20}));
  EXPECT_EQ(TextFit::lineBox({5, 50, 100, 24}, font), (Rect{5, 50, 100, 24}));
  // Laid out in it, the digits cut before show whole.
  window()->addSubview(label(QStringLiteral("4687"), 20, TextFit::lineBox({0, 50, 100, 15}, font)));
  EXPECT_TRUE(TextFit::check(*window()).empty());
}

// The installed fonts: what counts is where glyphs are inked, not the line's full height.
TEST(TextFitInstalledFonts, JudgesByTheGlyphsOutlines) {
  korrintest::resetUIState();
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  const TextMetrics& metrics = TextMetrics::current();
  const Font font = Font::systemFontOfSize(14);
  const auto ink = metrics.inkExtent(QStringLiteral("情感树洞"), font);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LT(ink.top, 0);
  EXPECT_GT(ink.top, -metrics.ascender(font));
  EXPECT_LT(ink.bottom, -metrics.descender(font));
  EXPECT_TRUE(metrics.inkExtent(QStringLiteral("  "), font).isEmpty());

  // A line box a little short of the font's line height still shows every glyph of the tag.
  const double line = metrics.lineHeight(font);
  auto roomy = label(QStringLiteral("情感树洞"), 14, {0, 0, 100, std::floor(line - 1)});
  window->addSubview(roomy);
  EXPECT_TRUE(TextFit::check(*window).empty());
  // A box of the point size cuts its foot.
  roomy->setFrame({0, 0, 100, 14});
  const auto cuts = TextFit::check(*window);
  ASSERT_EQ(cuts.size(), 1U);
  EXPECT_GT(cuts[0].ink.maxY(), cuts[0].shown.maxY() + TextFit::kTolerance);
}

}  // namespace
