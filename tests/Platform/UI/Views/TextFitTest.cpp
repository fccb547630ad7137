// The cut-text check over a view tree: what it reports, what it leaves alone by design, and how it names a view.

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Controls/SegmentedControl.h"
#include "Platform/UI/Input/AutocompleteTextField.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/TextFit.h"
#include "Platform/UI/Widgets/LinkLabel.h"
#include "tests/support/UIDriver.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <functional>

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

// One wheel of rows "a", "b", "c" at a chosen row height.
class Wheel final : public PickerViewDataSource, public PickerViewDelegate {
 public:
  explicit Wheel(double rowHeight) : rowHeight_(rowHeight) {}
  int numberOfComponentsInPickerView(PickerView&) override { return 1; }
  int numberOfRowsInComponent(PickerView&, int) override { return 3; }
  QString titleForRow(PickerView&, int row, int) override { return QString(QChar(u'a' + row)); }
  double rowHeightForComponent(PickerView&, int) override { return rowHeight_; }

 private:
  double rowHeight_;
};

class Completion final : public AutocompleteDataSource {
 public:
  explicit Completion(QString rest) : rest_(std::move(rest)) {}
  QString completionForPrefix(AutocompleteTextField&, const QString&, bool) override { return rest_; }

 private:
  QString rest_;
};

// Views that draw their text themselves, each made once with room for its text and once without: the second
// is reported, named by its view, with the text it cuts.
TEST_F(TextFitTest, TextAViewDrawsItselfIsCheckedInTheBoxItIsDrawnInto) {
  allowCutText();
  std::vector<std::shared_ptr<void>> keep;
  struct Case {
    const char* kind;
    std::function<View::Ptr(bool fits)> make;
    QString view;
    QStringList cut;
  };
  const std::vector<Case> cases = {
      {"link label lower than its line",
       [](bool fits) {
         auto l = std::make_shared<LinkLabel>(Rect{0, 0, 200, fits ? 10.0 : 6.0});
         l->setFont(Font::systemFontOfSize(10));
         l->setText(QStringLiteral("hello"));
         return l;
       },
       "LinkLabel", {"hello"}},
      {"segmented control lower than its titles",
       [](bool fits) {
         auto c = std::make_shared<SegmentedControl>(QStringList{"one", "two"});
         c->setFont(Font::systemFontOfSize(10));
         c->setFrame({0, 0, 100, fits ? 29.0 : 8.0});
         return c;
       },
       "SegmentedControl", {"one", "two"}},
      {"picker rows lower than their font",
       [&keep](bool fits) {
         auto wheel = std::make_shared<Wheel>(fits ? 20 : 10);
         keep.push_back(wheel);
         auto p = std::make_shared<PickerView>(Rect{0, 0, 100, fits ? 60.0 : 12.0});
         p->setFont(Font::systemFontOfSize(fits ? 10 : 20));
         p->setDataSource(wheel);
         p->setDelegate(wheel);
         return p;
       },
       "PickerView", {"a"}},
      {"navigation title taller than the bar",
       [](bool fits) {
         auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, NavigationBar::kHeight});
         bar->setTitleTextAttributes(TextAttributes(Font::systemFontOfSize(fits ? 17 : 60)));
         bar->setItems({std::make_shared<NavigationItem>(QStringLiteral("Title"))});
         return bar;
       },
       "BarItemView", {"Title"}},
      {"suggestion in a field lower than its line",
       [&keep](bool fits) {
         auto completion = std::make_shared<Completion>(QStringLiteral("cd"));
         keep.push_back(completion);
         auto f = std::make_shared<AutocompleteTextField>(Rect{0, 0, 100, fits ? 30.0 : 6.0});
         f->setFont(Font::systemFontOfSize(10));
         f->setText(QStringLiteral("ab"));
         f->setAutocompleteDataSource(completion);
         return f;
       },
       "AutocompleteTextField", {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto fitting = c.make(true);
    window()->addSubview(fitting);
    const auto none = TextFit::check(*window());
    EXPECT_TRUE(none.empty()) << TextFit::describe(none).toStdString();
    fitting->removeFromSuperview();

    auto cut = c.make(false);
    window()->addSubview(cut);
    const auto cuts = TextFit::check(*window());
    EXPECT_EQ(cutTexts(cuts), c.cut) << TextFit::describe(cuts).toStdString();
    for (const auto& found : cuts) {
      EXPECT_TRUE(found.path.section(QStringLiteral(" > "), -1).startsWith(c.view)) << found.path.toStdString();
    }
    cut->removeFromSuperview();
  }
}

// A picture whose opaque top ends in scallops 20 points down, like a wave header.
// `below`: what the picture holds under the scallops (clear or white), or a photo's noise without them.
enum class Below { Clear, White, Photo };
Image::Ptr waves(int width, Below below = Below::Clear) {
  QImage bitmap(width, 60, QImage::Format_ARGB32);
  bitmap.fill(below == Below::White ? Qt::white : Qt::transparent);
  if (below == Below::Photo) {
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < width; ++x) bitmap.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 255));
    }
    return Image::make(bitmap);
  }
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x % 40) - 20;
      if (y < 40 || (y - 40) * (y - 40) + dx * dx < 400) bitmap.setPixel(x, y, qRgba(255, 170, 190, 255));
    }
  }
  return Image::make(bitmap);
}

TEST_F(TextFitTest, APictureDrawnOverPartOfTheGlyphsIsACutButNotOneAmongThemOrUnderThem) {
  allowCutText();
  struct Case {
    const char* name;
    double textY;       // the 10-point line's top, the waves' opaque part ending at 40 to 60
    bool pictureAbove;  // the picture added after the text
    Below below;
    QStringList cut;
  };
  const std::vector<Case> cases = {
      {"the scallops drawn over its top", 52, true, Below::Clear, {"吃饭,运动"}},
      {"drawn wholly under the waves", 10, true, Below::Clear, {}},
      {"clear below the waves", 70, true, Below::Clear, {}},
      // Text drawn over a picture is the picture's business: on its edge, on white, on a photo.
      {"over the scallops' edge", 52, false, Below::Clear, {}},
      {"over the edge of scallops on white", 52, false, Below::White, {}},
      {"over a photo", 20, false, Below::Photo, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto card = std::make_shared<View>(Rect{0, 0, 200, 120});
    auto picture = std::make_shared<ImageView>(waves(200, c.below));
    picture->setFrame({0, 0, 200, 60});
    picture->setContentMode(ContentMode::Top);
    auto content = std::make_shared<View>(Rect{0, 0, 200, 120});
    content->addSubview(label(QStringLiteral("吃饭,运动"), 10, {10, c.textY, 180, 10}));
    if (!c.pictureAbove) card->addSubview(picture);
    card->addSubview(content);
    if (c.pictureAbove) card->addSubview(picture);
    window()->addSubview(card);
    const auto cuts = TextFit::check(*window());
    EXPECT_EQ(cutTexts(cuts), c.cut) << TextFit::describe(cuts).toStdString();
    if (!cuts.empty()) {
      EXPECT_EQ(cuts.front().picture, picture);
      EXPECT_TRUE(TextFit::describe(cuts.front()).contains(QStringLiteral("edge of the picture ImageView")))
          << TextFit::describe(cuts.front()).toStdString();
    }
    card->removeFromSuperview();
  }
  // An emoticon picture among the glyphs of a line.
  auto line = label(QStringLiteral("早安        今天去看看"), 10, {0, 0, 200, 10});
  window()->addSubview(line);
  auto face = std::make_shared<ImageView>(waves(8));
  face->setFrame({30, 1, 8, 8});
  window()->addSubview(face);
  EXPECT_TRUE(TextFit::check(*window()).empty()) << TextFit::describe(TextFit::check(*window())).toStdString();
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
