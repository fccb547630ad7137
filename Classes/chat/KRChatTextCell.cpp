/*
 * Shows a string row of the chat as a label centred on a rounded background. The two subviews are
 * built once in create, setText sizes them around the measured text, and layoutSubviews centres
 * them in the row's current bounds. The full text is kept because its prefix still decides the
 * position after it has been cut from the label.
 */
#include "Classes/chat/KRChatTextCell.h"

#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

namespace {

constexpr double kSideRoom = 60;
ui::Font labelFont() { return ui::Font::systemFontOfSize(13); }

}  // namespace

KRChatTextCell::Ptr KRChatTextCell::create(const QString& reuseIdentifier) {
  Ptr cell(new KRChatTextCell(reuseIdentifier));
  cell->build();
  return cell;
}

void KRChatTextCell::build() {
  setBackgroundColor(ui::Color::clear());
  contentView()->setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // Added before the label, so that it lies beneath the text.
  labelBGView_ = std::make_shared<ui::View>();
  labelBGView_->setBackgroundColor(ui::Color::fromHex(0xE0E0E0));
  contentView()->addSubview(labelBGView_);
  contentLabel_ = std::make_shared<ui::Label>();
  contentLabel_->setTextAlignment(ui::TextAlignment::Center);
  // Zero lifts the line limit, so a long tip wraps instead of being cut.
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setFont(labelFont());
  contentLabel_->setTextColor(ui::Color::white());
  contentView()->addSubview(contentLabel_);
}

void KRChatTextCell::setText(const QString& text) {
  text_ = text;
  const QString shown = text.startsWith(kTimePrefix) ? text.mid(kTimePrefix.size()) : text;
  contentLabel_->setText(shown);
  // The width the row's height was measured at: a cell's own frame is not the row's yet when it is new, so a new
  // cell and a reused one would wrap the same line differently.
  const ui::Size size = ui::StringDrawing::sizeWithFont(shown, labelFont(), ui::Size{textWidth(), 1e6});
  contentLabel_->setFrame({0, 0, size.width, size.height});
  // This leaves 7 points on each side of the text and 3 above and below. The origins do not matter
  // here, since layoutSubviews moves both views by their centres.
  labelBGView_->setFrame({0, 0, size.width + 14, size.height + 6});
  labelBGView_->layer()->setCornerRadius(10.5);
  labelBGView_->setClipsToBounds(true);
  setNeedsLayout();
}

void KRChatTextCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const ui::Rect b = bounds();
  // In a row 40 high, a plain text is centred at 20 and a time at 27.
  const double y = b.height() / 2 + (text_.startsWith(kTimePrefix) ? 7 : 0);
  contentLabel_->setCenter({b.width() / 2, y});
  labelBGView_->setCenter(contentLabel_->center());
}

double KRChatTextCell::textWidth() { return ui::Screen::mainScreen().bounds().width() - kSideRoom; }

double KRChatTextCell::heightForText(const QString& text) {
  return ui::StringDrawing::sizeWithFont(text, labelFont(), ui::Size{textWidth(), 1e6}).height + 22;
}
