/*
 * Lays a caption out in white text at the view's width, places it within the parent scroll view
 * and keeps the resulting items for drawing. setCaption does the measuring once; drawRect and
 * drawnTexts just read the stored layout.
 */
#include "Libraries/KRFullImageViewer/KRFullImageCaptionInnerView.h"

#include "Classes/layout/KRLayoutText.h"

#include "Platform/UI/Text/Font.h"

void KRFullImageCaptionInnerView::setCaption(const QString& caption) {
  KRLayoutText layout(ui::Rect{0, 0, bounds().width(), 0});
  layout.setString(caption, ui::Font::systemFontOfSize(kFontSize), ui::Color::white());
  layout.finish();
  const double height = layout.totalHeight();
  const auto parent = parentView.lock();
  if (parent) {
    // Five lines or more get a scroll range; a 30-point caption in a 100-point panel is moved down
    // by 65 instead.
    if (layout.lineNumber() > kBottomLines) {
      parent->setContentSize({bounds().width(), height + 10});
    } else {
      // A short caption sits 5 points above the panel's bottom.
      layout.transform(0, parent->bounds().height() - height - 5);
    }
  }
  // Built after the shift above, so the items go in at their final place.
  info_ = std::make_shared<KRLayoutInfo>();
  info_->addItems(layout.layoutList());
  info_->setTextLines(static_cast<unsigned>(layout.lineNumber()));
  info_->setSize({bounds().width(), height});
  setNeedsDisplay();
}

std::vector<ui::DrawnText> KRFullImageCaptionInnerView::drawnTexts() {
  return info_ ? info_->drawnTexts() : std::vector<ui::DrawnText>{};
}

void KRFullImageCaptionInnerView::drawRect(const ui::Rect& /*rect*/) {
  if (!info_) return;
  for (const auto& item : info_->items()) {
    if (item) item->draw();
  }
}
