#include "Classes/discover/KRMessageCell.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Model/KRRestAvatar.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/ModelObject.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/TextFit.h"

namespace {

constexpr double kPictureSide = 44;
constexpr double kSepHeight = 0.3;

ui::Image::Ptr skinImage(const char* key) { return KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key)); }

double screenWidth() { return ui::Screen::mainScreen().bounds().width(); }

}  // namespace

KRMessageCell::KRMessageCell(QString reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void KRMessageCell::build() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  contentView()->setBackgroundColor(ui::Color::white());
  const auto& skin = *KRSkinManager::shareInstance();

  typeImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 8, kPictureSide, kPictureSide));
  typeImageView_->setBackgroundColor(ui::Color::clear());
  typeImageView_->layer()->setCornerRadius(kPictureSide / 2);
  typeImageView_->layer()->setBorderWidth(0.5);
  typeImageView_->layer()->setBorderColor(skin.colorWithKey(QStringLiteral("kBorderColor")).value_or(ui::Color::lightGray()));
  typeImageView_->setClipsToBounds(true);
  contentView()->addSubview(typeImageView_);

  titleLabel_ = std::make_shared<ui::Label>(ui::Rect());
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setTextColor(ui::Color::darkText());
  titleLabel_->setFont(ui::Font::systemFontOfSize(14));
  contentView()->addSubview(titleLabel_);

  timestamp_ = std::make_shared<ui::Label>(ui::Rect());
  timestamp_->setBackgroundColor(ui::Color::clear());
  timestamp_->setTextColor(ui::Color::lightGray());
  timestamp_->setFont(ui::Font::systemFontOfSize(10));
  timestamp_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(timestamp_);

  sep_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - kSepHeight, screenWidth(), kSepHeight));
  sep_->setBackgroundColor(
      skin.colorWithKey(QStringLiteral("kSepLineColor")).value_or(ui::Color::lightGray()).withAlphaComponent(0.3));
  contentView()->addSubview(sep_);
}

ui::Rect KRMessageCell::titleFrame(double width) const { return {60, 18, width - 80, 17}; }

void KRMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = bounds().width();
  // Each line's box as high as its font's line, on the design's middle.
  titleLabel_->setFrame(ui::TextFit::lineBox(titleFrame(width), titleLabel_->font()));
  timestamp_->setFrame(ui::TextFit::lineBox(ui::Rect(width - 130, 8, 120, 12), timestamp_->font()));
  sep_->setFrame(ui::Rect(0, kHeight - kSepHeight, screenWidth(), kSepHeight));
}

void KRMessageCell::setMessage(const std::shared_ptr<KRRestMessage>& message) {
  message_ = message;
  if (!message) return;
  titleLabel_->setText(message->content().toString());
  const QJsonValue created = message->create_timestamp();
  const bool timed = !created.isUndefined() && !created.isNull();
  timestamp_->setText(timed ? Tools::translateTimestampToExplicitTime(fnd::integerValueOf(created)).value_or(QString())
                            : QString());
  titleLabel_->setTextColor(fnd::integerValueOf(message->is_read()) != 0 ? ui::Color::lightGray() : ui::Color::darkText());

  switch (fnd::integerValueOf(message->message_type())) {
    case KRMessageTypeReply: {
      const auto account = KRUserInfo::shareInfo();
      const auto other = account->other();
      const auto url = other && other->avatar() ? other->avatar()->getURL() : std::nullopt;
      UIImageView_Progress::setImageWithURL(
          typeImageView_, url,
          skinImage(account->gender() == 1 ? "kCommonGirlDefaultHeadImage" : "kCommonBoyDefaultHeadImage"));
      break;
    }
    case KRMessageTypeAnniversary:
      typeImageView_->setImage(skinImage("kMemoryAnniversaryMarkImage"));
      break;
    case KRMessageTypeBirthday:
      typeImageView_->setImage(skinImage("kMemoryCalendarBirthdayMarkImage"));
      break;
    default:
      typeImageView_->setImage(skinImage("kMessageSystemIcon"));
      break;
  }
  setNeedsLayout();
}

ui::Rect KRMessageSystemCell::titleFrame(double) const { return {60, 21, screenWidth() - 80, 17}; }

void KRMessageUserCell::build() {
  KRMessageCell::build();
  titleLabel()->setNumberOfLines(1);
  iconImageView_ = std::make_shared<ui::ImageView>(ui::Rect(60, 37, 12, 12));
  contentView()->addSubview(iconImageView_);
  subTitleLabel_ = std::make_shared<ui::Label>(ui::Rect(75, 37, screenWidth() - 90, 12));
  subTitleLabel_->setBackgroundColor(ui::Color::clear());
  subTitleLabel_->setTextColor(ui::Color::lightGray());
  subTitleLabel_->setFont(ui::Font::systemFontOfSize(10));
  subTitleLabel_->setTextAlignment(ui::TextAlignment::Left);
  contentView()->addSubview(subTitleLabel_);
}

ui::Rect KRMessageUserCell::titleFrame(double) const { return {60, 18, screenWidth() - 80, 17}; }

QString KRMessageUserCell::iconKeyOfResourceType(int type) {
  switch (type) {
    case 1: return QStringLiteral("kMessageTextIcon");
    case 3: return QStringLiteral("kMessageAudioIcon");
    case 4: return QStringLiteral("kMessageVideoIcon");
    case 2:
    case 5: return QStringLiteral("kMessageImageIcon");
    default: return {};
  }
}

void KRMessageUserCell::setMessage(const std::shared_ptr<KRRestMessage>& message) {
  KRMessageCell::setMessage(message);
  if (!message) return;
  const QString key = iconKeyOfResourceType(static_cast<int>(fnd::integerValueOf(message->msg_to_content_type())));
  iconImageView_->setImage(key.isEmpty() ? nullptr : KRSkinManager::shareInstance()->imageWithKey(key));
  subTitleLabel_->setText(message->subContent().toString());
}

void KRMessageUserCell::layoutSubviews() {
  KRMessageCell::layoutSubviews();
  iconImageView_->setFrame(ui::Rect(60, 37, 12, 12));
  subTitleLabel_->setFrame(ui::TextFit::lineBox(ui::Rect(75, 37, screenWidth() - 90, 12), subTitleLabel_->font()));
}

void KRMessageAnniversaryCell::setMessage(const std::shared_ptr<KRRestMessage>& message) {
  KRMessageCell::setMessage(message);
  timestamp()->setText(QString());
}
