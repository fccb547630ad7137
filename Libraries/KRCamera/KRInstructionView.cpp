/*
 * Shows an icon and a line of text side by side over a translucent backing. Setting a text resizes
 * the label and asks for layout, and layoutSubviews() then places both parts from their current
 * widths, so the pair stays centred as the text changes.
 */
#include "Libraries/KRCamera/KRInstructionView.h"

#include "Platform/UI/Text/Font.h"

KRInstructionView::KRInstructionView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  background_ = std::make_shared<ui::View>(bounds());
  background_->setBackgroundColor(ui::Color::gray());
  background_->setAlpha(0.7);
  image_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("video_instruction_icon")));
  label_ = std::make_shared<ui::Label>();
  label_->setBackgroundColor(ui::Color::clear());
  label_->setTextAlignment(ui::TextAlignment::Center);
  label_->setFont(ui::Font::systemFontOfSize(17));
  label_->setTextColor(ui::Color::white());
}

KRInstructionView::Ptr KRInstructionView::create(const ui::Rect& frame) {
  Ptr view(new KRInstructionView(frame));
  view->addSubview(view->background_);
  view->addSubview(view->image_);
  view->addSubview(view->label_);
  return view;
}

void KRInstructionView::setText(const QString& text) {
  label_->setText(text);
  // Layout reads the label's width, so it has to be fitted before the layout pass.
  label_->sizeToFit();
  setNeedsLayout();
}

void KRInstructionView::setAttributedText(const ui::AttributedString& text) {
  label_->setAttributedText(text);
  label_->sizeToFit();
  setNeedsLayout();
}

void KRInstructionView::layoutSubviews() {
  background_->setFrame(bounds());
  const double midX = bounds().width() / 2;
  const double midY = bounds().height() / 2;
  const double labelWidth = label_->bounds().width();
  const double iconWidth = image_->bounds().width();
  // Each part shifts by half the other's width plus 5, which leaves a gap of 10. In a view 320
  // wide, a 20 icon and a 100 label get centres 105 and 175 and span 95 to 225, centred on 160.
  image_->setCenter({midX - labelWidth / 2 - 5, midY});
  label_->setCenter({midX + iconWidth / 2 + 5, midY});
}
