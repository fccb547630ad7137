#include "Classes/memories/KRBirthdayViewController.h"

#include "Classes/account/KRUserInfo+Refresh.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/Label.h"

#include <QJsonObject>

namespace {

std::shared_ptr<KRRestUser> partner(bool isMe) {
  const auto info = KRUserInfo::shareInfo();
  return info ? (isMe ? info->me() : info->other()) : nullptr;
}

}  // namespace

KRBirthdayViewController::Confirm KRBirthdayViewController::confirmFor(const fnd::Date& date, const QString& stored) {
  if (const auto current = NSDate_Extension::dateFromDateString(stored);
      current && NSDate_Extension::dateIsSameDay(*current, date)) {
    return Confirm::Unchanged;
  }
  return date.timeIntervalSince1970() <= 0 ? Confirm::OutOfRange : Confirm::Send;
}

QString KRBirthdayViewController::fieldText(const fnd::Date& date) {
  return QStringLiteral("%1  %2").arg(NSDate_Extension::getDateString(date), NSDate_Extension::toLunar(date));
}

void KRBirthdayViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  const double w = view()->bounds().width();
  const double h = view()->bounds().height();
  auto content = std::make_shared<ui::View>(ui::Rect(0, 64 + 15, w, h));
  content->setBackgroundColor(ui::Color::clear());
  view()->addSubview(content);
  auto hint = std::make_shared<ui::Label>(ui::Rect(10, 0, w, 20));
  hint->setText(QStringLiteral("设置了对方生日之后,阿笺到时候会提醒你哦!"));
  hint->setTextColor(ui::Color::fromHex(0xB5B4B4));
  hint->setFont(ui::Font::systemFontOfSize(13));
  hint->setTextAlignment(ui::TextAlignment::Left);
  hint->setShadowColor(ui::Color::white());
  hint->setShadowOffset({0, 1});
  hint->setBackgroundColor(ui::Color::clear());
  content->addSubview(hint);
  auto frame = std::make_shared<ui::View>(ui::Rect(10, 25, w - 20, 50));
  frame->setBackgroundColor(ui::Color::white());
  frame->layer()->setCornerRadius(4);
  frame->layer()->setBorderWidth(0.5);
  frame->layer()->setBorderColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kBorderColor")).value_or(ui::Color::lightGray()));
  content->addSubview(frame);
  field_ = std::make_shared<ui::TextField>(ui::Rect(10, 5, 280, 40));
  field_->setEnabled(false);
  field_->setContentVerticalAlignment(ui::ControlContentVerticalAlignment::Center);
  field_->setFont(ui::Font::systemFontOfSize(17));
  field_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  field_->setPlaceholder(QStringLiteral("对方生日"));
  field_->setBackgroundColor(ui::Color::clear());
  frame->addSubview(field_);
  auto confirm = ui::Button::buttonWithType(ui::ButtonType::Custom);
  confirm->setFrame({10, 90, w - 20, 44});
  confirm->setBackgroundImage(ui::Image::imageWithColor(ui::Color::fromHex(0xF5574B)), ui::ControlStateNormal);
  confirm->setBackgroundImage(ui::Image::imageWithColor(ui::Color::fromHex(0xBA352B)), ui::ControlStateHighlighted);
  confirm->setTitle(QStringLiteral("确认"), ui::ControlStateNormal);
  confirm->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  confirm->titleLabel()->setFont(ui::Font::boldSystemFontOfSize(20));
  confirm->setTintColor(ui::Color::white());
  confirm->layer()->setCornerRadius(4);
  confirm->setClipsToBounds(true);
  std::weak_ptr<KRBirthdayViewController> weak = std::static_pointer_cast<KRBirthdayViewController>(sharedController());
  confirm->addTarget(weak, [weak](ui::Control&) {
    if (auto s = weak.lock()) s->doneClicked();
  }, ui::ControlEventTouchUpInside);
  content->addSubview(confirm);
  picker_ = std::make_shared<ui::DatePicker>(ui::Rect(0, h - 275, w, 216));
  picker_->setDatePickerMode(ui::DatePickerMode::Date);
  picker_->setMaximumDate(fnd::Date(fnd::Clock::now()));
  picker_->setMinimumDate(fnd::Date(0));
  picker_->addTarget(weak, [weak](ui::Control&) {
    if (auto s = weak.lock()) s->setDate(s->picker_->date());
  }, ui::ControlEventValueChanged);
  content->addSubview(picker_);
  const auto p = partner(isMe_);
  const auto start = p && p->birthdayIsSet() ? NSDate_Extension::dateFromDateString(p->birthday().toString()) : std::nullopt;
  setDate(start.value_or(fnd::Date(fnd::Clock::now())));
  picker_->setDate(date_);
  partnerEdit_.setSeen(KRUserInfo_Refresh::sharedVersion(isMe_ ? KRUserInfo_Refresh::SharedItem::MyBirthday
                                                               : KRUserInfo_Refresh::SharedItem::OtherBirthday));
}

void KRBirthdayViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setTitle(isMe_ ? QStringLiteral("设置我的生日") : QStringLiteral("设置对方生日"));
}

void KRBirthdayViewController::setDate(const fnd::Date& date) {
  date_ = date;
  if (field_) field_->setText(fieldText(date));
}

void KRBirthdayViewController::doneClicked() {
  // Stopped beyond today or 1970 the wheel turned back to the limit: that is shown now, for the next 确认.
  if (picker_ && !picker_->settle()) return;
  const fnd::Date d = picker_ ? picker_->date() : date_;
  const auto p = partner(isMe_);
  if (!p) return;
  const QString stored = p->birthdayIsSet() ? p->birthday().toString() : QString();
  switch (confirmFor(d, stored)) {
    case Confirm::Unchanged:
      KRToast::showSuccessWithString(QStringLiteral("修改成功"));
      back();
      return;
    case Confirm::OutOfRange:
      KRToast::showErrorWithString(QStringLiteral("日期超出范围"));
      return;
    case Confirm::Send:
      break;
  }
  KRToast::showStatusWithString(QStringLiteral("修改中..."));
  const QString text = NSDate_Extension::getDateString(d);
  std::weak_ptr<KRBirthdayViewController> weak = std::static_pointer_cast<KRBirthdayViewController>(sharedController());
  KRUserInfo_Refresh::saveSharedItem(
      partnerEdit_, isMe_ ? KRUserInfo_Refresh::SharedItem::MyBirthday : KRUserInfo_Refresh::SharedItem::OtherBirthday,
      text, isMe_ ? QStringLiteral("你的生日") : QStringLiteral("自己的生日"), [weak, text] {
        if (const auto s = weak.lock()) s->send(text);
      });
}

void KRBirthdayViewController::send(const QString& text) {
  const auto p = partner(isMe_);
  if (!p) return;
  const auto api = KRHttpApi::apiUserWithData(
      QJsonObject{{QStringLiteral("id"), p->id()}, {QStringLiteral("birthday"), text}}, QStringLiteral("PUT"));
  if (!api) return;
  std::weak_ptr<KRBirthdayViewController> weak = std::static_pointer_cast<KRBirthdayViewController>(sharedController());
  const bool isMe = isMe_;
  (void)api->requestWithSuccess(
      [weak, isMe, text](const QJsonValue&) {
        KRToast::showSuccessWithString(QStringLiteral("修改成功"));
        if (const auto who = partner(isMe)) who->setBirthday(text);
        KRUserInfo::shareInfo()->archiveToDisk();
        auto& center = fnd::NotificationCenter::defaultCenter();
        using NSNotification_KRNotification::notificationWithName;
        center.postNotificationName(kKRRefreshProfileNotification);
        center.post(notificationWithName(kKRRefreshFeedNotification, 4, 9));
        // The memories redraw their birthday marks and read their days again.
        center.post(notificationWithName(kKRRefreshMemoryNotification, 4, 13));
        center.post(notificationWithName(kKRRefreshMemoryNotification, 4, 3));
        if (auto s = weak.lock()) s->back();
      },
      {});
}
