#include "Classes/account/KRLoveDateViewController.h"

#include "Classes/account/KRUserInfo+Refresh.h"

#include "Classes/account/KRAccountFormStyle.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRTextField.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <QJsonObject>

namespace {

// Field box border and caption colours as the page draws them; the caption's is the skin's muted text grey.
constexpr unsigned kFieldBorderColor = 0xCCCCCC;

std::optional<fnd::Date> storedDate() {
  const auto& lover = KRUserInfo::shareInfo()->lover();
  if (!lover || !lover->fell_in_love_date().isString()) {
    return std::nullopt;
  }
  return NSDate_Extension::dateFromDateString(lover->fell_in_love_date().toString());
}

}  // namespace

void KRLoveDateViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  partnerEdit_.setSeen(KRUserInfo_Refresh::sharedVersion(KRUserInfo_Refresh::SharedItem::LoveDate));
  auto skin = KRSkinManager::shareInstance();
  const double w = ui::Screen::mainScreen().bounds().width();
  const double h = view()->bounds().height();

  auto content = std::make_shared<ui::View>(ui::Rect(0, 79, w, h));
  content->setBackgroundColor(ui::Color::clear());
  view()->addSubview(content);

  auto caption = std::make_shared<ui::Label>(ui::Rect(10, 0, w, 20));
  caption->setText(QStringLiteral("从这一天起,我们成为世界上最甜蜜的一对:"));
  caption->setTextAlignment(ui::TextAlignment::Left);
  caption->setTextColor(skin->colorWithKey(QStringLiteral("kFeedTextTimeColor")).value_or(ui::Color::gray()));
  caption->setFont(ui::Font::systemFontOfSize(13));
  caption->setBackgroundColor(ui::Color::clear());
  content->addSubview(caption);

  auto box = std::make_shared<ui::ImageView>(ui::Rect(10, 25, w - 20, 40));
  box->setBackgroundColor(ui::Color::white());
  box->layer()->setCornerRadius(4);
  box->layer()->setBorderWidth(0.5);
  box->layer()->setBorderColor(ui::Color::fromHex(kFieldBorderColor));
  box->setUserInteractionEnabled(true);
  content->addSubview(box);

  lovedateField_ = std::make_shared<KRTextField>(ui::Rect(10, 2, w - 40, 36));
  lovedateField_->setEnabled(false);
  lovedateField_->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
  lovedateField_->setFont(ui::Font::systemFontOfSize(17));
  lovedateField_->setPlaceholder(QStringLiteral("相恋时间"));
  lovedateField_->setBackgroundColor(ui::Color::clear());
  box->addSubview(lovedateField_);

  doneButton_ = std::make_shared<ui::Button>(ui::Rect(10, 80, w - 20, 39));
  if (auto red = KRAccountFormStyle::redButtonImage()) {
    doneButton_->setBackgroundImage(red, ui::ControlStateNormal);
  } else {
    doneButton_->setBackgroundColor(skin->colorWithKey(QStringLiteral("kRedButtonColor")));
  }
  doneButton_->setTitle(QStringLiteral("确认并开始我们的恋爱之旅"), ui::ControlStateNormal);
  doneButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  doneButton_->setTintColor(ui::Color::white());
  doneButton_->layer()->setCornerRadius(4);
  doneButton_->setClipsToBounds(true);
  std::weak_ptr<KRLoveDateViewController> weak = std::static_pointer_cast<KRLoveDateViewController>(sharedController());
  doneButton_->addTarget(
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->doneClicked();
      },
      ui::ControlEventTouchUpInside);
  content->addSubview(doneButton_);

  datePicker_ = std::make_shared<ui::DatePicker>(ui::Rect(0, h - 275, w, 216));
  datePicker_->setDatePickerMode(ui::DatePickerMode::Date);
  datePicker_->setMaximumDate(fnd::Date(fnd::Clock::now()));
  datePicker_->setMinimumDate(fnd::Date(0));
  datePicker_->addTarget(
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dateChanged();
      },
      ui::ControlEventValueChanged);
  content->addSubview(datePicker_);

  const fnd::Date start = storedDate().value_or(fnd::Date(fnd::Clock::now()));
  setDate(start);
  datePicker_->setDate(start);
}

void KRLoveDateViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("设置相恋时间"));
}

void KRLoveDateViewController::setDate(const fnd::Date& date) {
  date_ = date;
  if (lovedateField_) {
    lovedateField_->setText(
        QStringLiteral("%1  %2").arg(NSDate_Extension::getDateString(date), NSDate_Extension::toLunar(date)));
  }
}

void KRLoveDateViewController::dateChanged() { setDate(datePicker_->date()); }

void KRLoveDateViewController::doneClicked() {
  // The progress mask blocks a second tap; this also covers a call made by code.
  if (saving_ || !datePicker_) {
    return;
  }
  // Stopped beyond today or 1970 the wheel turned back to the limit: that is shown now, for the next 确认.
  if (!datePicker_->settle()) {
    return;
  }
  const fnd::Date chosen = datePicker_->date();
  if (const auto stored = storedDate(); stored && NSDate_Extension::dateIsSameDay(chosen, *stored)) {
    KRToast::showSuccessWithString(QStringLiteral("修改成功"));
    return;
  }
  if (chosen.timeIntervalSince1970() <= 0) {
    KRToast::showErrorWithString(QStringLiteral("日期超出范围"));
    return;
  }
  KRToast::showStatusWithString(QStringLiteral("修改中..."));
  const QString text = NSDate_Extension::getDateString(chosen);
  saving_ = true;
  std::weak_ptr<KRLoveDateViewController> weak = std::static_pointer_cast<KRLoveDateViewController>(sharedController());
  KRUserInfo_Refresh::saveSharedItem(
      partnerEdit_, KRUserInfo_Refresh::SharedItem::LoveDate, text, QStringLiteral("相恋时间"),
      [weak, text] {
        if (const auto self = weak.lock()) self->send(text);
      },
      [weak] {
        if (const auto self = weak.lock()) self->saving_ = false;
      });
}

void KRLoveDateViewController::send(const QString& text) {
  std::weak_ptr<KRLoveDateViewController> weak = std::static_pointer_cast<KRLoveDateViewController>(sharedController());
  KRHttpApi::apiLoverWithData(QJsonObject{{QStringLiteral("fell_in_love_date"), text}}, QStringLiteral("PUT"))
      ->requestWithSuccess(
          [weak, text](const QJsonValue&) {
            auto self = weak.lock();
            if (self) self->saving_ = false;
            KRToast::showSuccessWithString(QStringLiteral("修改成功"));
            auto info = KRUserInfo::shareInfo();
            if (auto lover = info->lover()) {
              lover->setFell_in_love_date(text);
              info->archiveToDisk();
            }
            auto& center = fnd::NotificationCenter::defaultCenter();
            center.postNotificationName(kKRRefreshProfileNotification);
            center.post(NSNotification_KRNotification::notificationWithName(
                kKRRefreshFeedNotification, KRRefreshOperationReload, KRRefreshTypeProfile));
            center.post(NSNotification_KRNotification::notificationWithName(
                kKRRefreshMemoryNotification, KRRefreshOperationReload, KRRefreshTypeLoveDate));
            if (self) self->back();
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (auto self = weak.lock()) self->saving_ = false;
          });
}
