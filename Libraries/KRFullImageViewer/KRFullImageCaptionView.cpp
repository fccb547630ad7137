/*
 * Hosts the drawing view inside the scroll view, making it on first use, and passes captions to
 * it.
 */
#include "Libraries/KRFullImageViewer/KRFullImageCaptionView.h"

const std::shared_ptr<KRFullImageCaptionInnerView>& KRFullImageCaptionView::innerView() {
  if (!inner_) {
    const ui::Rect b = bounds();
    inner_ = std::make_shared<KRFullImageCaptionInnerView>(ui::Rect{b.origin.x, b.origin.y, b.width(), 2000});
    inner_->setBackgroundColor(ui::Color::clear());
    inner_->setUserInteractionEnabled(false);
    inner_->parentView = std::static_pointer_cast<ui::ScrollView>(sharedView());
    addSubview(inner_);
  }
  return inner_;
}

void KRFullImageCaptionView::setCaption(const QString& caption) {
  // The inner view sets a content size for long captions alone, so the previous caption's range is
  // cleared first.
  setContentSize({});
  innerView()->setCaption(caption);
}
