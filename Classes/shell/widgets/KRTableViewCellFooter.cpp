#include "Classes/shell/widgets/KRTableViewCellFooter.h"

#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

KRTableViewCellFooter::KRTableViewCellFooter() : textLabel_(std::make_shared<ui::Label>()) {
  setBackgroundColor(ui::Color::clear());
  textLabel_->setFrame({10, 5, ui::Screen::mainScreen().bounds().size.width - 20, 20});
  textLabel_->setNumberOfLines(2);
  textLabel_->setTextAlignment(ui::TextAlignment::Center);
  textLabel_->setFont(ui::Font::systemFontOfSize(12));
  textLabel_->setTextColor(ui::Color::fromHex(0xB5B4B4));
  textLabel_->setShadowColor(ui::Color::white());
  textLabel_->setShadowOffset({0, 1});
  textLabel_->setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<KRTableViewCellFooter> KRTableViewCellFooter::create() {
  auto footer = std::make_shared<KRTableViewCellFooter>();
  footer->addSubview(footer->textLabel_);
  return footer;
}

void KRTableViewCellFooter::setText(const QString& text) {
  textLabel_->setText(text);
  ui::Rect frame = textLabel_->frame();
  // Whole points on both sides, so a text exactly as wide as the label counts as one full width.
  const auto textWidth = static_cast<long long>(currentTextSize().width);
  const auto labelWidth = static_cast<long long>(frame.size.width);
  const long long fullWidths = labelWidth > 0 ? textWidth / labelWidth : 0;
  frame.size.height = 20.0 * static_cast<double>(fullWidths) + 20.0;
  textLabel_->setFrame(frame);
}

ui::Size KRTableViewCellFooter::currentTextSize() const {
  return ui::StringDrawing::sizeWithFont(textLabel_->text(), textLabel_->font());
}
