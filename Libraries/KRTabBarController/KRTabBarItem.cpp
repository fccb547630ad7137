/*
 * Paints one tab slot in layers, background first, then image, title and badge, and reports the
 * same title and badge texts to whoever asks. No geometry is stored: placement() works out image
 * and title, badgeRect() the badge, from the bounds, the selection and the current images at the
 * time of the call. Painting and drawnTexts() both go through these, so the two agree. Of the
 * setters, only the badge value's asks for a redraw; after the others the owner has to ask for one
 * itself.
 */
#include "Libraries/KRTabBarController/KRTabBarItem.h"

#include "Platform/Foundation/ModelObject.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/StringDrawing.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

Size measured(const QString& text, double width, const Font& font) {
  return StringDrawing::boundingRect(text, {width, KRTabBarItem::kMeasureHeight}, StringDrawing::UsesLineFragmentOrigin,
                                     TextAttributes(font))
      .size;
}

}  // namespace

KRTabBarItem::KRTabBarItem() : KRTabBarItem(Rect{}) {}

KRTabBarItem::KRTabBarItem(const Rect& frame)
    : Control(frame),
      unselectedTitle_(Font::systemFontOfSize(12), Color::black()),
      selectedTitle_(unselectedTitle_),
      badgeColor_(Color::red()),
      badgeTextColor_(Color::white()),
      badgeFont_(Font::systemFontOfSize(12)) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

void KRTabBarItem::setBadgeValue(const QString& value) {
  badgeValue_ = value;
  setNeedsDisplay();
}

// Null keeps the present image, so this cannot clear one; setSelectedImage and setUnselectedImage
// can.
void KRTabBarItem::setFinishedSelectedImage(const Image::Ptr& selected, const Image::Ptr& unselected) {
  if (selected && selected != selectedImage_) {
    selectedImage_ = selected;
  }
  if (unselected && unselected != unselectedImage_) {
    unselectedImage_ = unselected;
  }
}

void KRTabBarItem::setBackgroundSelectedImage(const Image::Ptr& selected, const Image::Ptr& unselected) {
  if (selected && selected != selectedBackground_) {
    selectedBackground_ = selected;
  }
  if (unselected && unselected != unselectedBackground_) {
    unselectedBackground_ = unselected;
  }
}

// The number only decides between count, dot and nothing; the text drawn is badgeValue_ as given.
qint64 KRTabBarItem::badgeNumber() const {
  return badgeValue_.isEmpty() ? 0 : fnd::integerValueOf(QJsonValue(badgeValue_));
}

const Image::Ptr& KRTabBarItem::currentImage() const { return isSelected() ? selectedImage_ : unselectedImage_; }

// Nine tenths of the way from the image's centre to its right edge: in a slot 80 wide, an image 40
// wide ends at 60 and the badge starts at 40 + 18 = 58. Without an image it starts at the centre,
// 40.
double KRTabBarItem::badgeX(double imageWidth) const {
  return std::round(bounds().width() / 2 + (imageWidth / 2) * 0.9) + badgeAdjustment_.horizontal;
}

Rect KRTabBarItem::badgeRect() const {
  const qint64 n = badgeNumber();
  const auto& image = currentImage();
  const double iw = image ? image->size().width : 0;
  const double y = 2 + badgeAdjustment_.vertical;
  if (n >= 1) {
    const Size text = measured(badgeValue_, bounds().width(), badgeFont_);
    // The width is never less than the height, so a short count gets a circle: a text of 7 by 14
    // gives 18 by 18, one of 24 by 14 gives 28 by 18. The added 4 is a margin of 2 on each side.
    const double side = std::max(text.width, text.height);
    return {badgeX(iw), y, side + 4, text.height + 4};
  }
  if (n < 0 && badgeColor_) {
    return {badgeX(iw), y, kDotSize, kDotSize};
  }
  return {};
}

KRTabBarItem::Placement KRTabBarItem::placement() const {
  const double w = bounds().width();
  const double h = bounds().height();
  const Image::Ptr& image = currentImage();
  // Without an image the size is zero, which leaves the title centred alone.
  const Size imageSize = image ? image->size() : Size{};
  const double imageX = std::round(w / 2 - imageSize.width / 2) + imageAdjustment_.horizontal;
  Placement placed;
  if (title_.isEmpty()) {
    placed.image = {imageX, std::round(h / 2 - imageSize.height / 2) + imageAdjustment_.vertical, imageSize.width,
                    imageSize.height};
    return placed;
  }
  // The image over the title, the two centred together in the height.
  const TextAttributes& attributes = isSelected() && selectedTitle_ ? *selectedTitle_ : unselectedTitle_;
  // Attributes may carry no font, and measuring needs one.
  const Size titleSize = measured(title_, w, attributes.font.value_or(Font::systemFontOfSize(12)));
  // In a height of 60, an image 24 high and a title 14 high start at (60 - 38) / 2 = 11, and the
  // title follows at 35. The adjustments are added afterwards, so moving one part does not shift
  // the other.
  const double top = std::round((h - imageSize.height - titleSize.height) / 2);
  placed.image = {imageX, top + imageAdjustment_.vertical, imageSize.width, imageSize.height};
  placed.title = DrawnText::inRect(AttributedString(title_, attributes),
                                   {std::round(w / 2 - titleSize.width / 2) + titleAdjustment_.horizontal,
                                    top + imageSize.height + titleAdjustment_.vertical, titleSize.width,
                                    titleSize.height});
  return placed;
}

std::optional<DrawnText> KRTabBarItem::badgeText() const {
  if (badgeNumber() < 1) {
    return std::nullopt;
  }
  const Rect badge = badgeRect();
  // Takes off the margin of 2 that badgeRect added on each side.
  return DrawnText::inRect(badgeValue_, {badge.minX() + 2, badge.minY() + 2, badge.width() - 4, badge.height() - 4},
                           badgeFont_, badgeTextColor_, LineBreakMode::WordWrap, TextAlignment::Center);
}

std::vector<DrawnText> KRTabBarItem::drawnTexts() {
  std::vector<DrawnText> texts;
  if (auto title = placement().title) {
    texts.push_back(std::move(*title));
  }
  if (auto badge = badgeText()) {
    texts.push_back(std::move(*badge));
  }
  return texts;
}

void KRTabBarItem::drawRect(const Rect&) {
  DrawingContext* ctx = DrawingContext::current();
  if (ctx == nullptr) {
    return;
  }
  const Image::Ptr& image = currentImage();
  const Image::Ptr& background = isSelected() ? selectedBackground_ : unselectedBackground_;

  // Keeps the badge's fill colour from reaching later drawing in the same context.
  ctx->saveGState();
  if (background) {
    background->drawInRect({0, 0, bounds().width(), bounds().height()});
  }
  const Placement placed = placement();
  if (image) {
    image->drawInRect(placed.image);
  }
  if (placed.title) {
    placed.title->draw(*ctx);
  }

  const qint64 n = badgeNumber();
  const Rect badge = badgeRect();
  if (n >= 1) {
    // The colour wins over the image when both are set.
    if (badgeColor_) {
      ctx->setFillColor(*badgeColor_);
      ctx->fillEllipseInRect(badge);
    } else if (badgeImage_) {
      badgeImage_->drawInRect(badge);
    }
    // Has a value here, since badgeText() is empty only for numbers below 1.
    badgeText()->draw(*ctx);
  } else if (n < 0 && badgeColor_) {
    ctx->setFillColor(*badgeColor_);
    ctx->fillEllipseInRect(badge);
  }
  ctx->restoreGState();
}
