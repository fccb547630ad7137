/*
 * Builds a subtitle-style row and fills it from an album. create makes the cell and runs setUp;
 * bind may then be called again whenever the row is reused for another album.
 */
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewCell.h"

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

KRAssetsGroupViewCell::KRAssetsGroupViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier) {}

std::shared_ptr<KRAssetsGroupViewCell> KRAssetsGroupViewCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRAssetsGroupViewCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void KRAssetsGroupViewCell::setUp() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  setBackgroundColor(ui::Color::white());
}

void KRAssetsGroupViewCell::bind(const std::shared_ptr<ui::AssetsGroup>& group) {
  group_ = group;
  if (!group) return;
  // The scale passed on is the poster's pixel height over 78. A poster 75 points high at scale 2
  // has 150 pixels; 150 / 78 is about 1.92, and 150 pixels at that scale are 78 points high. An
  // album with no poster clears the picture left by an earlier binding.
  const auto poster = group->posterImage();
  // Shown 78 points high whatever the poster's pixels.
  imageView()->setImage(poster ? ui::Image::make(poster->cgImage(), poster->size().height * poster->scale() / kPosterHeight,
                                                 poster->imageOrientation())
                               : nullptr);
  const int count = group->numberOfAssets();
  textLabel()->setText(group->name());
  detailTextLabel()->setText(QString::number(count));
  setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  accessibility_ = group->name() + QStringLiteral("%1 资源").arg(count);
}
