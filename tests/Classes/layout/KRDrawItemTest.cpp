/*
 * Checks the drawing items and the layout info that gathers them, partly through their getters and
 * partly by reading back rendered pixels. The state tests set properties on an item and compare
 * what it derives from them: a rect, a current address, a current image or a shifted title. The
 * drawing test passes a list of items through the fixture's render helper and samples single
 * pixels of the result. Each test builds its own items, so the tests do not depend on one
 * another's order.
 */
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "LayoutTestSupport.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class KRDrawItemTest : public layouttest::LayoutTest {
 protected:
  // The top byte of the colour is alpha, so 0xff0000ff is opaque blue.
  static ui::Image::Ptr solid(QRgb color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    return ui::Image::make(image);
  }
  // Renders the items into a 40 × 40 point image at scale 1 and returns it.
  static QImage render(const KRDrawItemList& items) {
    // Scale 1 makes one point one pixel, so tests can use item coordinates directly as pixel
    // positions.
    ui::ImageContext::begin({40, 40}, true, 1);
    for (const auto& item : items) item->draw();
    // The image has to be taken while the context is still open, before end() closes it.
    const auto image = ui::ImageContext::imageFromCurrent();
    ui::ImageContext::end();
    return image->cgImage();
  }
};

TEST_F(KRDrawItemTest, HairlinesAreKeptAtHalfAPoint) {
  // Only sizes strictly between 0 and 0.5 are raised: 0.3 becomes 0.5, while 0 and -2 pass through
  // unchanged.
  const struct {
    double in;
    double out;
  } cases[] = {{0.3, 0.5}, {0, 0}, {-2, -2}, {0.5, 0.5}, {3, 3}};
  for (const auto& c : cases) {
    KRDrawItem item;
    item.setRect({1, 2, c.in, c.in});
    EXPECT_EQ(item.rect(), ui::Rect(1, 2, c.out, c.out)) << c.in;
  }
}

TEST_F(KRDrawItemTest, CurrentAddressIsTheOneSetLast) {
  KRDrawItemImage image;
  image.setSmallURL(QUrl(QStringLiteral("http://h/s")));
  image.setBigURL(QUrl(QStringLiteral("http://h/b")));
  EXPECT_EQ(image.currentURL(), QUrl(QStringLiteral("http://h/b")));
  // Sets the same small address again, so the setter must switch the current address even when the
  // value is not new.
  image.setSmallURL(QUrl(QStringLiteral("http://h/s")));
  EXPECT_EQ(image.currentURL(), QUrl(QStringLiteral("http://h/s")));
}

TEST_F(KRDrawItemTest, ButtonImageByState) {
  const auto origin = solid(0xff000000);
  const auto highlight = solid(0xff0000ff);
  const auto selected = solid(0xff00ff00);
  struct Case {
    // withHighlight tells whether the button gets a highlight image at all; without one, a
    // highlighted button falls back to the selected or origin image.
    bool highlighted, enabled, isSelected, withHighlight;
    ui::Image::Ptr expected;
  };
  const Case cases[] = {
      {false, false, true, true, origin},   // selected but disabled
      {true, true, true, false, selected},  // highlighted without highlight image, selected
      {true, true, false, false, origin},   // highlighted, nothing else
      {true, true, true, true, highlight},  // highlight image wins
      {false, true, true, true, selected},  // idle selected
      {true, false, false, true, origin},   // highlighted but disabled
  };
  for (const Case& c : cases) {
    KRDrawItemButton button;
    button.setOriginImage(origin);
    button.setSelectedImage(selected);
    if (c.withHighlight) button.setHighlightImage(highlight);
    button.setIsHighlight(c.highlighted);
    button.setEnabled(c.enabled);
    button.setIsSelected(c.isSelected);
    EXPECT_EQ(button.currentImage(), c.expected);
  }
}

TEST_F(KRDrawItemTest, ButtonTitleGrowsLeftwards) {
  KRDrawItemButton button;
  button.setRect({100, 0, 20, 20});
  button.setInset({2, 2, 2, 2});
  // The title is 10 wide for two characters, and the expected values below take four characters as
  // 20.
  const auto title = std::make_shared<KRDrawItemText>(QStringLiteral("ab"), ui::Rect(123, 2, 10, 10),
                                                      ui::Font::systemFontOfSize(10), ui::Color::black());
  button.setTextItem(title);
  // The extra 10 points move the left edge from 100 to 90 and widen the button from 20 to 30, so
  // the right edge stays at 120. The right inset grows by the same 10, from 2 to 12.
  button.setTitle(QStringLiteral("abcd"));
  EXPECT_EQ(button.title(), QStringLiteral("abcd"));
  EXPECT_EQ(button.rect(), ui::Rect(90, 0, 30, 20));
  EXPECT_DOUBLE_EQ(button.inset().right, 12);
  // The button resizes the very text item it was given, so the change shows through the test's own
  // pointer.
  EXPECT_EQ(title->rect().size.width, 20);
  EXPECT_EQ(KRDrawItemText().textSize().width, 0);
}

TEST_F(KRDrawItemTest, DrawingFillsAndHighlights) {
  auto base = std::make_shared<KRDrawItem>();
  base->setRect({0, 0, 10, 10});
  base->setBgColor(ui::Color::fromHex(0xFF0000));
  auto area = std::make_shared<KRDrawItemInteractionRect>();
  area->setRect({10, 0, 10, 10});
  area->setBgColor(ui::Color::fromHex(0x00FF00));
  area->setIsHighlight(true);  // no highlight colour: the background fills
  auto clear = std::make_shared<KRDrawItemInteractionRect>();
  clear->setRect({20, 0, 10, 10});
  clear->setBgColor(ui::Color::clear());
  // The highlight colour is set but the item is never highlighted, so blue must not appear.
  clear->setHighlightColor(ui::Color::fromHex(0x0000FF));
  auto icon = std::make_shared<KRDrawItemIcon>();
  icon->setRect({0, 20, 20, 20});
  // A radius of 10 on a 20 point square leaves a circle centred at (10, 30). Pixel (1, 21) lies
  // about 12 points from that centre, so it falls outside.
  icon->setCornerRadius(10);
  icon->setOriginImage(solid(0xff0000ff));
  const QImage out = render({base, area, clear, icon});
  EXPECT_EQ(out.pixel(5, 5), 0xffff0000);
  EXPECT_EQ(out.pixel(15, 5), 0xff00ff00);
  EXPECT_NE(out.pixel(25, 5), 0xff0000ff);  // idle: clear
  EXPECT_EQ(out.pixel(10, 30), 0xff0000ff);
  EXPECT_NE(out.pixel(1, 21), 0xff0000ff);  // the rounded clip cuts the corner
}

TEST_F(KRDrawItemTest, LayoutInfoCollectsAndClears) {
  KRLayoutInfo info;
  EXPECT_EQ(info.textColor(), ui::Color::white());
  EXPECT_DOUBLE_EQ(info.textFont().pointSize(), 17);
  info.addItem(std::make_shared<KRDrawItem>());
  info.addItems({std::make_shared<KRDrawItem>(), std::make_shared<KRDrawItem>()});
  info.setSize({300, 40});
  info.increaseHeight(5);
  info.decreaseHeight(2);
  EXPECT_EQ(info.items().size(), 3u);
  // 40 + 5 - 2 = 43.
  EXPECT_DOUBLE_EQ(info.size().height, 43);
  info.clear();
  EXPECT_TRUE(info.items().empty());
}

}  // namespace
