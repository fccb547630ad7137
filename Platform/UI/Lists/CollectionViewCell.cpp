/*
 * Stacks up to three full-size layers in a cell: a background, a selected background above it, and
 * a content view made on first use. The selection and highlight setters store their flag and run
 * one shared routine that attaches or detaches the selected background. The layout pass then keeps
 * attached layers at the cell's bounds.
 */
#include "Platform/UI/Lists/CollectionViewCell.h"

namespace ui {

// Made on the first request, so a cell that never asks for it carries no extra view. Its own
// background is cleared to let the layers beneath show through.
const View::Ptr& CollectionViewCell::contentView() {
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setBackgroundColor(std::nullopt);
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
  }
  return contentView_;
}

void CollectionViewCell::setBackgroundView(View::Ptr view) {
  if (backgroundView_) {
    backgroundView_->removeFromSuperview();
  }
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    insertSubview(backgroundView_, 0);
    backgroundView_->setFrame(bounds());
  }
}

// The old view must be detached here, because updateLook only knows the current one. If the cell
// is already selected or highlighted, the new view appears at once.
void CollectionViewCell::setSelectedBackgroundView(View::Ptr view) {
  if (selectedBackgroundView_) {
    selectedBackgroundView_->removeFromSuperview();
  }
  selectedBackgroundView_ = std::move(view);
  updateLook();
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  updateLook();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  updateLook();
}

void CollectionViewCell::updateLook() {
  if (!selectedBackgroundView_) {
    return;
  }
  if (selected_ || highlighted_) {
    if (selectedBackgroundView_->superview().get() != this) {
      // Index 1 is just above the background, index 0 the very bottom when there is none; both
      // leave the content on top.
      insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    }
    selectedBackgroundView_->setFrame(bounds());
  } else {
    selectedBackgroundView_->removeFromSuperview();
  }
}

void CollectionViewCell::layoutSubviews() {
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
  }
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) {
    selectedBackgroundView_->setFrame(bounds());
  }
  if (contentView_) {
    contentView_->setFrame(bounds());
  }
}

}  // namespace ui
