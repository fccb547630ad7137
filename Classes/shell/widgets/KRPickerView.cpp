#include "Classes/shell/widgets/KRPickerView.h"

#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Localization.h"

namespace {

ui::Color skinColor(const char* key) {
  return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(ui::Color::white());
}

}  // namespace

KRPickerView::KRPickerView(const ui::Rect& frame, std::weak_ptr<KRPickerViewTarget> target, int style)
    : ui::View(frame), target_(std::move(target)), style_(style) {}

KRPickerView::Ptr KRPickerView::initWithFrame(const ui::Rect& frame, std::weak_ptr<KRPickerViewTarget> target,
                                              int style) {
  auto sheet = std::make_shared<KRPickerView>(frame, std::move(target), style);
  sheet->build();
  return sheet;
}

void KRPickerView::build() {
  const double w = bounds().width();
  const double h = bounds().height();

  auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, w, BarHeight));
  bar->setBackgroundColor(skinColor("kMainBackgroundColor"));

  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(13, 5, w - 160, 20));
  titleLabel_->setFont(ui::Font::systemFontOfSize(12));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setTextColor(ui::Color::lightGray());
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setText(fnd::DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm")).stringFromDate(fnd::Date(fnd::Clock::now())));
  bar->addSubview(titleLabel_);

  // The target is held weakly: a tap after it is gone does nothing.
  auto target = target_;
  std::weak_ptr<KRPickerView> weak = std::static_pointer_cast<KRPickerView>(sharedView());
  confirmButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  confirmButton_->setFrame(ui::Rect(w - 160, 2, 70, 26));
  confirmButton_->setBackgroundImage(UIImage_Extension::imageWithColor(skinColor("kRedButtonColor")),
                                     ui::ControlStateNormal);
  confirmButton_->setBackgroundImage(UIImage_Extension::imageWithColor(skinColor("kRedButtonSelectedColor")),
                                     ui::ControlStateHighlighted);
  confirmButton_->layer()->setCornerRadius(2);
  confirmButton_->setClipsToBounds(true);
  confirmButton_->setTitle(fnd::Localization::localizedString(QStringLiteral("确认")), ui::ControlStateNormal);
  confirmButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  confirmButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(14));
  confirmButton_->addTarget(
      [target, weak](ui::Control& sender) {
        if (auto self = weak.lock(); self && !self->settle()) return;
        if (auto t = target.lock()) t->donePicker(static_cast<ui::Button&>(sender));
      },
      ui::ControlEventTouchUpInside);
  bar->addSubview(confirmButton_);

  cancelButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  cancelButton_->setFrame(ui::Rect(w - 70, 2, 50, 26));
  cancelButton_->setTitle(fnd::Localization::localizedString(QStringLiteral("取消")), ui::ControlStateNormal);
  cancelButton_->setTitleColor(ui::Color::lightGray(), ui::ControlStateNormal);
  cancelButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(14));
  cancelButton_->addTarget(
      [target](ui::Control& sender) {
        if (auto t = target.lock()) t->cancelPicker(static_cast<ui::Button&>(sender));
      },
      ui::ControlEventTouchUpInside);
  bar->addSubview(cancelButton_);

  addSubview(bar);

  // Centred at (w / 2, (h - 24) / 2 + 30): it starts under the bar.
  const ui::Rect pickerFrame(0, BarHeight, w, h - 24);
  if (style_ == StylePlain) {
    auto picker = std::make_shared<ui::PickerView>(pickerFrame);
    if (auto t = target_.lock()) {
      picker->setDataSource(std::dynamic_pointer_cast<ui::PickerViewDataSource>(t));
      picker->setDelegate(std::dynamic_pointer_cast<ui::PickerViewDelegate>(t));
    }
    picker->setShowsSelectionIndicator(true);
    pickerView_ = picker;
  } else if (style_ == StyleDateTime) {
    auto wheel = std::make_shared<ui::DateTimeWheelPicker>(pickerFrame, 0);
    wheel->setDelegate(std::shared_ptr<ui::DateTimeWheelPickerDelegate>(sharedView(), this));
    wheel->setLatestDate(fnd::Date(fnd::Clock::now()));
    wheel->setEarliestDate(fnd::Date(0));
    pickerView_ = wheel;
  }
  if (pickerView_) {
    pickerView_->setBackgroundColor(skinColor("kMainBackgroundColor"));
    addSubview(pickerView_);
  }
}

ui::DateTimeWheelPicker::Ptr KRPickerView::dateTimePicker() const {
  return std::dynamic_pointer_cast<ui::DateTimeWheelPicker>(pickerView_);
}

KRPickerView::Value KRPickerView::pickerValue() {
  if (style_ == StylePlain) {
    if (auto picker = std::dynamic_pointer_cast<ui::PickerView>(pickerView_)) {
      return picker->selectedRowInComponent(0);
    }
  } else if (style_ == StyleDateTime && pickerViewDateVaule()) {
    return *pickerViewDateVaule_;
  }
  return std::monostate{};
}

bool KRPickerView::settle() {
  if (auto picker = std::dynamic_pointer_cast<ui::PickerView>(pickerView_)) {
    return picker->settle();
  }
  if (auto wheel = dateTimePicker()) {
    return wheel->settle();
  }
  return true;
}

const std::optional<fnd::Date>& KRPickerView::pickerViewDateVaule() {
  // The stop is reported through didChangeDate, which keeps the date.
  if (auto wheel = dateTimePicker()) (void)wheel->date();
  return pickerViewDateVaule_;
}

void KRPickerView::setValue(const fnd::Date& date) {
  if (auto wheel = dateTimePicker()) {
    wheel->scrollToDate(date);
  }
  keepDate(date);
}

void KRPickerView::didChangeDate(ui::DateTimeWheelPicker& /*picker*/, const QString& year, const QString& month,
                                 const QString& day, const QString& hour, const QString& minute,
                                 const QString& /*weekday*/) {
  const fnd::DateFormatter parser(QStringLiteral("yyyyMMddHHmm"));
  keepDate(parser.dateFromString(year + month + day + hour + minute));
}

void KRPickerView::keepDate(const std::optional<fnd::Date>& date) {
  const auto old = pickerViewDateVaule_;
  pickerViewDateVaule_ = date;
  if (dateObserver_) {
    dateObserver_(old, date);
  }
}
