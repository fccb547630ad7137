// Card texts as a reader sees them: every family drawn with the real fonts at the three phone widths.

#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"
#include "tests/support/TestCase.h"
#include "tools/card-sample/CardSamples.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kScale = 2;

// A patch of the card around one item, in whole pixels, with room for ink that leaves the item's box.
QRect patchAround(const ui::Rect& box, double lineHeight) {
  const double dx = 8 + lineHeight;
  const double dy = 2 * lineHeight;
  const int left = int(std::floor((box.origin.x - dx) * kScale));
  const int top = int(std::floor((box.origin.y - dy) * kScale));
  const int right = int(std::ceil((box.origin.x + box.size.width + dx) * kScale));
  const int bottom = int(std::ceil((box.origin.y + box.size.height + dy) * kScale));
  return {left, top, right - left, bottom - top};
}

// The patch as drawn, its pixels placed at the patch's position in the card.
QImage render(const QRect& patch, const std::function<void()>& draw) {
  QImage image = ui::ImageContext::makeBitmap(patch.width(), patch.height(), false);
  {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(-patch.left(), -patch.top());
    painter.scale(kScale, kScale);
    ui::DrawingContext ctx(painter, kScale);
    const ui::DrawingContext::Scope scope(ctx);
    draw();
  }
  image.setOffset(patch.topLeft());
  return image;
}

class CardTextDrawing : public korrintest::TestCase, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    korrintest::TestCase::SetUp();
    ui::Screen::mainScreen().configure({GetParam(), 667}, kScale);
    cardsample::setUpAccounts();
  }
  void TearDown() override {
    cardsample::clearAccounts();
    ui::Screen::mainScreen().reset();
    korrintest::TestCase::TearDown();
  }
};

class CardTextDrawingCuts : public korrintest::TestCase {};

// The item's line as the font draws it with no clip at all: on the box's top, or centred on a box lower than it.
void drawLineUnclipped(const KRDrawItemText& item) {
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  const ui::Rect& box = item.rect();
  const double line = metrics.lineHeight(item.font());
  const double top = line > box.size.height ? box.origin.y + (box.size.height - line) / 2 : box.origin.y;
  QPainter& p = ui::DrawingContext::current()->painter();
  p.save();
  p.setFont(item.font().qfont());
  p.setPen(QPen(item.color().brush(), 0));
  p.drawText(QPointF(box.origin.x, top + metrics.ascender(item.font())), item.text());
  p.restore();
}

bool fitsOneLine(const KRDrawItemText& item) {
  return !item.text().contains(u'\n') && item.rect().size.height > 0 &&
         item.textSize().width <= item.rect().size.width;
}

// The inked pixels' bounds, in the card's pixels.
QRect inkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) != 0) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds.translated(image.offset());
}

bool inkedAt(const QImage& image, int x, int y) {
  const QPoint p = QPoint(x, y) - image.offset();
  return image.rect().contains(p) && qAlpha(image.pixel(p)) != 0;
}

int sharedInk(const QImage& a, const QRect& inA, const QImage& b, const QRect& inB) {
  const QRect both = inA & inB;
  int shared = 0;
  for (int y = both.top(); y <= both.bottom() && !both.isEmpty(); ++y) {
    for (int x = both.left(); x <= both.right(); ++x) shared += inkedAt(a, x, y) && inkedAt(b, x, y) ? 1 : 0;
  }
  return shared;
}

INSTANTIATE_TEST_SUITE_P(Widths, CardTextDrawing, ::testing::Values(320.0, 375.0, 414.0));

TEST_P(CardTextDrawing, EveryFamilyDrawsItsLinesWholeAndApart) {
  for (const cardsample::Card& card : cardsample::cards()) {
    SCOPED_TRACE(card.family.toStdString());
    struct Drawn {
      std::shared_ptr<KRDrawItemText> item;
      QImage image;
      QRect ink;
    };
    std::vector<Drawn> drawn;
    for (const auto& item : card.info->items()) {
      const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
      if (!text || text->text().isEmpty()) continue;
      const QRect patch = patchAround(text->rect(), ui::TextMetrics::current().lineHeight(text->font()));
      const QImage image = render(patch, [&] { text->draw(); });
      if (fitsOneLine(*text)) {
        EXPECT_TRUE(image == render(patch, [&] { drawLineUnclipped(*text); }))
            << text->text().toStdString() << " in " << text->rect().size.width << " x " << text->rect().size.height;
      }
      drawn.push_back({text, image, inkBounds(image)});
    }
    ASSERT_FALSE(drawn.empty());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      for (std::size_t j = i + 1; j < drawn.size(); ++j) {
        EXPECT_EQ(sharedInk(drawn[i].image, drawn[i].ink, drawn[j].image, drawn[j].ink), 0)
            << drawn[i].item->text().toStdString() << " | " << drawn[j].item->text().toStdString();
      }
    }
  }
}

// Where a card item's glyphs land: its line drawn as KRDrawItemText places it, the glyphs' reach around the
// baseline, across the text's advance.
ui::Rect glyphsOf(const KRDrawItemText& item) {
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  const ui::Rect& box = item.rect();
  const double line = metrics.lineHeight(item.font());
  const double top = line > box.size.height ? box.origin.y + (box.size.height - line) / 2 : box.origin.y;
  const double baseline = top + metrics.ascender(item.font());
  const auto ink = metrics.inkExtent(item.text(), item.font());
  return {box.origin.x + ink.left, baseline + ink.top, ink.right - ink.left, ink.bottom - ink.top};
}

// Text drawn over a picture of its own stays on it: the quote's white day and month on the round badge, and the
// grove's name on its tag.
TEST_P(CardTextDrawing, TextOnItsPictureStaysOnIt) {
  constexpr int kQuoteDayTag = 21001;
  constexpr int kGroveTag = 104;
  bool sawBadge = false;
  bool sawTag = false;
  for (const cardsample::Card& card : cardsample::cards()) {
    SCOPED_TRACE(card.family.toStdString());
    const auto& items = card.info->items();
    for (std::size_t i = 0; i + 2 < items.size(); ++i) {
      if (card.family == QStringLiteral("quote") && items[i + 1]->tag() == kQuoteDayTag) {
        const ui::Rect& badge = items[i]->rect();
        const double radius = std::min(badge.size.width, badge.size.height) / 2;
        for (const std::size_t k : {i + 1, i + 2}) {
          const auto text = std::dynamic_pointer_cast<KRDrawItemText>(items[k]);
          ASSERT_TRUE(text);
          const ui::Rect g = glyphsOf(*text);
          for (const ui::Point& corner : {ui::Point{g.minX(), g.minY()}, ui::Point{g.maxX(), g.minY()},
                                          ui::Point{g.minX(), g.maxY()}, ui::Point{g.maxX(), g.maxY()}}) {
            EXPECT_LE(std::hypot(corner.x - badge.midX(), corner.y - badge.midY()), radius)
                << text->text().toStdString() << " at " << corner.x << ", " << corner.y;
          }
        }
        sawBadge = true;
      }
      if (card.family == QStringLiteral("tree") && items[i]->tag() == kGroveTag) {
        const ui::Rect& tag = items[i]->rect();
        const auto name = std::dynamic_pointer_cast<KRDrawItemText>(items[i + 1]);
        ASSERT_TRUE(name);
        const ui::Rect g = glyphsOf(*name);
        EXPECT_GE(g.minY(), tag.minY());
        EXPECT_LE(g.maxY(), tag.maxY());
        sawTag = true;
      }
    }
  }
  EXPECT_TRUE(sawBadge);
  EXPECT_TRUE(sawTag);
}

// The quote's day and month and the grove's name stand on their picture's middle by their inked pixels, whatever
// their width; the grove's name keeps its designed row.
TEST_P(CardTextDrawing, TextsOnAPictureStandOnItsMiddleByTheirInk) {
  const auto inkMiddle = [](const KRDrawItemText& text) {
    const QRect patch = patchAround(text.rect(), ui::TextMetrics::current().lineHeight(text.font()));
    const QRect ink = inkBounds(render(patch, [&] { text.draw(); }));
    return (ink.left() + ink.right() + 1) / 2.0 / kScale;
  };
  const auto manager = KRLayoutManager::shareManager();
  // 2026-12-14, 2024-05-01, 2025-01-11, 2023-11-28: narrow and wide days and months.
  for (const char* date : {"20802", "19845", "20100", "19690"}) {
    KRRestQuote quote;
    quote.setDate(QString::fromLatin1(date));
    quote.setContent(QStringLiteral("x"));
    const auto card = manager->layoutWithNewFeedModel(KRRestFeed::initWithQuote(quote));
    const auto& items = card->items();
    const auto at = std::find_if(items.begin(), items.end(), [](const auto& item) { return item->tag() == 21001; });
    ASSERT_TRUE(at != items.begin() && at + 1 != items.end()) << date;
    const ui::Rect& badge = (*(at - 1))->rect();
    const auto day = std::dynamic_pointer_cast<KRDrawItemText>(*at);
    const auto month = std::dynamic_pointer_cast<KRDrawItemText>(*(at + 1));
    ASSERT_TRUE(day && month);
    SCOPED_TRACE((day->text() + QLatin1Char(' ') + month->text()).toStdString());
    EXPECT_NEAR(inkMiddle(*day), badge.midX(), 0.75);
    EXPECT_NEAR(inkMiddle(*month), badge.midX(), 0.75);
  }
  for (const char* name : {"旅行", "情感树洞", "Mike的小树林", "W"}) {
    QJsonObject json = cardsample::detail::treeJson();
    json.insert(QStringLiteral("block"), QJsonObject{{"name", QString::fromUtf8(name)}});
    const auto header = manager->layoutWithTreeModel(OMRestTree(json));
    const auto& items = header->items();
    const auto at = std::find_if(items.begin(), items.end(), [](const auto& item) { return item->tag() == 104; });
    ASSERT_TRUE(at != items.end() && at + 1 != items.end()) << name;
    const ui::Rect& tag = (*at)->rect();
    const auto text = std::dynamic_pointer_cast<KRDrawItemText>(*(at + 1));
    ASSERT_TRUE(text);
    SCOPED_TRACE(name);
    EXPECT_NEAR(inkMiddle(*text), tag.midX(), 0.75);
    EXPECT_EQ(text->rect().origin.y, tag.origin.y + 5);
  }
}

}  // namespace

namespace {

// What the box still cuts on purpose: a character wider than the whole box at its sides, lines wrapped past the
// box's height, and anything in a box without area.
TEST_F(CardTextDrawingCuts, OnlyWhatTheBoxLeavesOutIsCut) {
  const ui::Font font = ui::Font::systemFontOfSize(15);
  const ui::Color ink = ui::Color::black();
  const double line = ui::TextMetrics::current().lineHeight(font);
  const auto drawnAlone = [&](const QString& text, const ui::Rect& box) {
    const KRDrawItemText item(text, box, font, ink);
    return render(patchAround(box, line), [&] { item.draw(); });
  };

  // An over-wide character keeps to the box's sides, but not to its top and bottom.
  const ui::Rect narrow{20, 30, 4, 8};
  const QRect cut = inkBounds(drawnAlone(QStringLiteral("W"), narrow));
  ASSERT_FALSE(cut.isEmpty());
  EXPECT_GE(cut.left(), int(std::floor(narrow.origin.x * kScale)));
  EXPECT_LE(cut.right(), int(std::ceil((narrow.origin.x + narrow.size.width) * kScale)));
  EXPECT_LT(cut.top(), int(narrow.origin.y * kScale));

  // Text wider than a one-line box shows its first wrapped line, whole.
  const ui::Rect oneLine{20, 30, 3.5 * 15, line};
  const QString words = QString::fromUtf8("今天一起去看了电影");
  const ui::TextLayout wrapped(words, font, {.maxWidth = oneLine.size.width, .defaultFont = font});
  ASSERT_GT(wrapped.lines().size(), 1U);
  EXPECT_TRUE(drawnAlone(words, oneLine) == drawnAlone(wrapped.lineText(0), oneLine));

  for (const ui::Rect& flat : {ui::Rect{20, 30, 60, 0}, ui::Rect{20, 30, 0, 20}}) {
    EXPECT_TRUE(inkBounds(drawnAlone(words, flat)).isEmpty()) << flat.size.width << " x " << flat.size.height;
  }
}

}  // namespace
