/*
 * Draws a grid tile by hand in a single drawRect pass instead of stacking subviews. Binding stores
 * the picture, the asset and the length text and asks for a redraw; drawRect then paints the
 * picture, the video band and the selection veil in that order. Text position is worked out in one
 * place, used both for drawing and for reporting the drawn text.
 */
#include "Libraries/KRAssetsPicker/KRAssetsViewCell.h"

#include "Classes/shell/helpers/NSDate+TimeInterval.h"

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/Gradient.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/StringDrawing.h"

#include <QStringList>

namespace {

// Drawing settings shared by every cell, made on first use.
struct CellLook {
  ui::Font titleFont = ui::Font::systemFontOfSize(KRAssetsViewCell::kTitleFontSize);
  ui::Image::Ptr videoMark = ui::Image::named(QStringLiteral("KRAssetsPickerVideo"));
  ui::Image::Ptr checkMark = ui::Image::named(QStringLiteral("KRAssetsPickerChecked"));
  ui::Color titleColor = ui::Color::white();
  ui::Color selectedColor = ui::Color::colorWithWhite(1, 0.3);
};

// The function-local static loads the fonts and images once, at the first call, and not while the
// program is starting.
const CellLook& look() {
  static const CellLook shared;
  return shared;
}

}  // namespace

KRAssetsViewCell::KRAssetsViewCell() { setOpaque(true); }

void KRAssetsViewCell::bind(const std::shared_ptr<ui::Asset>& asset) {
  asset_ = asset;
  image_ = asset ? asset->thumbnail() : nullptr;
  // Only a video gets a title; a null asset clears picture and title alike, so a reused cell keeps
  // nothing of its previous item.
  title_ = asset && asset->type() == ui::AssetType::Video
               ? NSDate_TimeInterval::timeDescriptionOfTimeInterval(asset->duration())
               : QString();
  setNeedsDisplay();
}

void KRAssetsViewCell::bindImage(const ui::Image::Ptr& image) {
  // Without an asset isVideo is false, which keeps the band and the length off a tile that showed
  // a video before.
  asset_.reset();
  image_ = image;
  title_.clear();
  setNeedsDisplay();
}

void KRAssetsViewCell::setSelected(bool selected) {
  const bool changed = selected != isSelected();
  ui::CollectionViewCell::setSelected(selected);
  // The veil and check mark exist only as drawing, so a change of state needs a repaint; setting
  // the same state again costs none.
  if (changed) setNeedsDisplay();
}

QString KRAssetsViewCell::accessibilityLabel() const {
  QStringList parts;
  parts << (isVideo() ? QStringLiteral("视频") : QStringLiteral("图片"));
  if (asset_) {
    const auto representation = asset_->defaultRepresentation();
    const ui::Size size = representation ? representation->dimensions() : ui::Size{};
    // A square picture counts as "立放", since equal sides pass the test.
    parts << (size.width <= size.height ? QStringLiteral("立放") : QStringLiteral("平放"));
    static const fnd::DateFormatter formatter(QStringLiteral("yyyy年M月d日 HH:mm"));
    parts << formatter.stringFromDate(asset_->date());
  }
  return parts.join(QStringLiteral(", "));
}

ui::DrawnText KRAssetsViewCell::durationText() const {
  const CellLook& l = look();
  const ui::Rect b = bounds();
  const ui::Size text = ui::StringDrawing::sizeWithFont(title_, l.titleFont);
  // Right-aligned with a 2-point margin and centred in the band by font size: in a 78-point tile a
  // text 30 wide starts at x = 78 - 30 - 2 = 46 and y = 78 - 20 + (20 - 12) / 2 = 62.
  return ui::DrawnText::atPoint(
      title_, {b.width() - text.width - 2, b.height() - kTitleHeight + (kTitleHeight - kTitleFontSize) / 2},
      l.titleFont, l.titleColor);
}

std::vector<ui::DrawnText> KRAssetsViewCell::drawnTexts() {
  if (!isVideo()) {
    return {};
  }
  return {durationText()};
}

void KRAssetsViewCell::drawRect(const ui::Rect& /*rect*/) {
  auto* ctx = ui::DrawingContext::current();
  if (!ctx) return;
  const CellLook& l = look();
  const ui::Rect b = bounds();
  if (image_) ctx->drawImage({0, 0, kSide, kSide}, *image_);
  if (isVideo()) {
    const double bandTop = b.height() - kTitleHeight;
    // The band darkens from clear to 80 percent black over its first three quarters, 15 of its 20
    // points, and stays dark below. The option extends only the clear start colour upwards, so the
    // picture above is not tinted.
    const ui::Gradient gradient({ui::Color::colorWithWhite(0, 0), ui::Color::colorWithWhite(0, 0.8)}, {0, 0.75});
    ctx->drawLinearGradient(gradient, {b.midX(), bandTop}, {b.midX(), b.height()},
                            ui::Gradient::DrawsBeforeStartLocation);
    durationText().draw(*ctx);
    if (l.videoMark) {
      const ui::Size mark = l.videoMark->size();
      ctx->drawImage({2, bandTop + (kTitleHeight - mark.height) / 2, mark.width, mark.height}, *l.videoMark);
    }
  }
  // Painted last so that the veil also covers the video band, with the check mark on top of the
  // veil.
  if (isSelected()) {
    ctx->setFillColor(l.selectedColor);
    ctx->fillRect(b);
    if (l.checkMark) {
      const ui::Size mark = l.checkMark->size();
      ctx->drawImage({b.width() - mark.width, 0, mark.width, mark.height}, *l.checkMark);
    }
  }
}
