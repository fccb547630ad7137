#include "Classes/notes/KRNoteDetailRecordCells.h"

#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatViewCell.h"
#include "Classes/chat/MessageModel.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/KRSkinManager.h"
#include "Classes/shell/NSDate+Extension.h"
#include "Platform/Clients/IM/IMMessageBody.h"
#include "Platform/UI/Views/Screen.h"

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr double kHeadSide = 30;
const ui::Color kGreyText = ui::Color::fromHex(0xC2C1C1);
constexpr double kBubbleMaxShare = 0.65;
constexpr double kBubblePadding = 10;

std::shared_ptr<ui::Label> greyLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFontOfSize(12));
  label->setTextColor(kGreyText);
  return label;
}

}  // namespace

std::shared_ptr<KRNoteDetailRecordHeaderCell> KRNoteDetailRecordHeaderCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRNoteDetailRecordHeaderCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->headView_ = std::make_shared<ui::ImageView>();
  cell->headView_->layer()->setCornerRadius(kHeadSide / 2);
  cell->headView_->setClipsToBounds(true);
  cell->timeLabel_ = greyLabel();
  cell->contentView()->addSubview(cell->headView_);
  cell->contentView()->addSubview(cell->timeLabel_);
  return cell;
}

void KRNoteDetailRecordHeaderCell::setNote(const std::shared_ptr<KRRestNote>& note) {
  if (!note) return;
  timeLabel_->setText(NSDate_Extension::formattedTime(fnd::Date(double(integerOf(note->event_happen_datetime())))));
  timeLabel_->sizeToFit();
  const auto account = KRUserInfo::shareInfo();
  const int author = note->gender();
  const auto& user = author == account->gender() ? account->me() : account->other();
  const auto url = user && user->avatar() ? user->avatar()->getURL() : std::nullopt;
  const auto placeholder = KRSkinManager::shareInstance()->imageWithKey(
      author == 1 ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
  KRMediaThumbView::loadImage(headView_, url.value_or(QUrl()), placeholder, nullptr);
  setNeedsLayout();
}

void KRNoteDetailRecordHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  headView_->setFrame({16, 10, kHeadSide, kHeadSide});
  timeLabel_->setFrame({55, 17, timeLabel_->frame().size.width, timeLabel_->frame().size.height});
}

std::shared_ptr<KRNoteDetailRecordFooterCell> KRNoteDetailRecordFooterCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRNoteDetailRecordFooterCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->tipsLabel_ = greyLabel();
  cell->contentView()->addSubview(cell->tipsLabel_);
  return cell;
}

void KRNoteDetailRecordFooterCell::setNote(const std::shared_ptr<KRRestNote>& note) {
  const qsizetype count = note ? static_cast<qsizetype>(note->resource().size()) : 0;
  tipsLabel_->setText(QStringLiteral("记录了%1条聊天对话").arg(count));
  tipsLabel_->sizeToFit();
  setNeedsLayout();
}

void KRNoteDetailRecordFooterCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  tipsLabel_->setFrame({16, 16, tipsLabel_->frame().size.width, tipsLabel_->frame().size.height});
}

std::shared_ptr<KRNoteDetailRecordTextCell> KRNoteDetailRecordTextCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRNoteDetailRecordTextCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->label_ = greyLabel();
  cell->label_->setTextAlignment(ui::TextAlignment::Center);
  cell->contentView()->addSubview(cell->label_);
  return cell;
}

void KRNoteDetailRecordTextCell::setText(const QString& text) { label_->setText(text); }

void KRNoteDetailRecordTextCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  label_->setFrame({0, 0, bounds().size.width, kHeight});
}

std::shared_ptr<KRNoteDetailRecordMessageCell> KRNoteDetailRecordMessageCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRNoteDetailRecordMessageCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->bubble_ = std::make_shared<ui::View>();
  cell->bubble_->layer()->setCornerRadius(8);
  cell->bubble_->setClipsToBounds(true);
  cell->label_ = std::make_shared<ui::Label>();
  cell->label_->setFont(ui::Font::systemFontOfSize(15));
  cell->label_->setNumberOfLines(0);
  cell->bubble_->addSubview(cell->label_);
  cell->contentView()->addSubview(cell->bubble_);
  return cell;
}

QString KRNoteDetailRecordMessageCell::shownText(const MessageModel& model) {
  const auto& body = model.messageBody();
  switch (body ? body->messageBodyType() : clients::IMMessageBodyType::Text) {
    case clients::IMMessageBodyType::Image:
      return QStringLiteral("[图片]");
    case clients::IMMessageBodyType::Voice:
      return model.isPlaying() ? QStringLiteral("[语音] 播放中") : QStringLiteral("[语音]");
    case clients::IMMessageBodyType::Video:
      return QStringLiteral("[视频]");
    case clients::IMMessageBodyType::Location:
      return QStringLiteral("[位置] ") + model.address();
    default:
      return model.content();
  }
}

double KRNoteDetailRecordMessageCell::heightForModel(const MessageModel& model) {
  return KRChatViewCell::heightForRowAtIndexPath(model);
}

void KRNoteDetailRecordMessageCell::setMessageModel(const std::shared_ptr<MessageModel>& model) {
  model_ = model;
  if (!model) return;
  label_->setText(shownText(*model));
  const bool mine = model->isSender();
  bubble_->setBackgroundColor(mine ? ui::Color::fromHex(0xF6B7C4) : ui::Color::white());
  label_->setTextColor(mine ? ui::Color::white() : ui::Color::fromHex(0x333333));
  setNeedsLayout();
}

void KRNoteDetailRecordMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  if (!model_) return;
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const double maxWidth = w * kBubbleMaxShare;
  const ui::Size fitted = label_->sizeThatFits({maxWidth - 2 * kBubblePadding, h});
  const double bubbleWidth = std::min(maxWidth, fitted.width + 2 * kBubblePadding);
  const double bubbleHeight = std::max(0.0, h - 20);
  const double x = model_->isSender() ? w - 16 - bubbleWidth : 16;
  bubble_->setFrame({x, 10, bubbleWidth, bubbleHeight});
  label_->setFrame({kBubblePadding, 0, bubbleWidth - 2 * kBubblePadding, bubbleHeight});
}
