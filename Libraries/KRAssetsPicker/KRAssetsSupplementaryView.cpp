/*
 * Shows a centred line of text with an album's photo and video counts, in a label made on first
 * use.
 */
#include "Libraries/KRAssetsPicker/KRAssetsSupplementaryView.h"

#include "Platform/UI/Text/Font.h"

KRAssetsSupplementaryView::KRAssetsSupplementaryView() = default;

const std::shared_ptr<ui::Label>& KRAssetsSupplementaryView::sectionLabel() {
  // Layout and text both reach the label through this method, so either may come first.
  if (!label_) {
    label_ = std::make_shared<ui::Label>(bounds().insetBy(8, 8));
    label_->setFont(ui::Font::systemFontOfSize(18));
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setBackgroundColor(ui::Color::clear());
    addSubview(label_);
  }
  return label_;
}

void KRAssetsSupplementaryView::layoutSubviews() { sectionLabel()->setFrame(bounds().insetBy(8, 8)); }

void KRAssetsSupplementaryView::setNumberOfPhotos(int photos, int videos) {
  QString text;
  // Videos are tested first, so 0 and 0 gives "0张图片"; 0 and 2 gives "2段视频", and 3 and 2 names
  // both.
  if (videos == 0) {
    text = QStringLiteral("%1张图片").arg(photos);
  } else if (photos == 0) {
    text = QStringLiteral("%1段视频").arg(videos);
  } else {
    text = QStringLiteral("%1张图片, %2段视频").arg(photos).arg(videos);
  }
  sectionLabel()->setText(text);
}
