/*
 * Builds a date panel parked above the top of the key window, slides it down, and slides it away
 * again with a date or a dismissal. The wheel's reports and showWithDone both go through
 * datePickerDateDidChange, which keeps the stored date and the title in step. The two ways out,
 * done and dismiss, each take their block out of the members and share hide, which runs it last.
 * Only initWithFormat puts the panel in a window and hide takes it out, so each showing needs a
 * fresh panel.
 */
#include "Classes/shell/KRDatePicker.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Gestures/SwipeGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Window.h"

// The title's pattern is fixed, whatever format the wheel gets: 5 March 2024 reads 2024年03月05日 in
// a Gregorian locale with Western digits.
KRDatePicker::KRDatePicker(KRWheelDatePickerFormat format) : dateFormatter_(QStringLiteral("yyyy年MM月dd日")), pickerFormat_(format) {
  dateFormatter_.setLocale(fnd::Locale::current());
}

KRDatePicker::Ptr KRDatePicker::initWithFormat(KRWheelDatePickerFormat format) {
  auto window = ui::Window::keyWindow();
  if (!window) {
    return nullptr;
  }
  auto panel = std::make_shared<KRDatePicker>(format);
  // The frame comes before build(), which takes its widths from bounds(). build() also needs the
  // panel already owned by a shared pointer, so it cannot move into the constructor.
  panel->setFrame(window->bounds());
  panel->build();
  window->addSubview(panel);
  return panel;
}

void KRDatePicker::build() {
  const double w = bounds().width();
  // The handlers below are stored in views the panel owns; a strong capture would form a cycle and
  // keep the panel alive.
  std::weak_ptr<KRDatePicker> weak = std::static_pointer_cast<KRDatePicker>(sharedView());

  backgroundView_ = std::make_shared<ui::View>(bounds());
  backgroundView_->setBackgroundColor(ui::Color::black());
  backgroundView_->setAlpha(0);
  // The tap sits on the dimmed ground rather than on the panel, so touches on the content, a
  // sibling above it, do not dismiss.
  backgroundView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->dismiss();
  }));
  addSubview(backgroundView_);

  contentView_ = std::make_shared<ui::View>(ui::Rect(0, -ContentHeight, w, ContentHeight));
  addSubview(contentView_);
  auto ground = std::make_shared<ui::ImageView>(contentView_->bounds());
  ground->setImage(ui::Image::named(QStringLiteral("memory_select_date_dropdownbox")));
  contentView_->addSubview(ground);

  const ui::EdgeInsets insets{5, 5, 5, 5};
  doneButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  doneButton_->setFrame(ui::Rect(w - 60, 25, 40, 40));
  doneButton_->setImage(ui::Image::named(QStringLiteral("memory_select_date_icon_ok")), ui::ControlStateNormal);
  doneButton_->setImageEdgeInsets(insets);
  doneButton_->addTarget(weak, [weak](ui::Control&) { if (auto self = weak.lock()) self->done(); },
                         ui::ControlEventTouchUpInside);
  contentView_->addSubview(doneButton_);

  cancelButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  cancelButton_->setFrame(ui::Rect(20, 25, 40, 40));
  cancelButton_->setImage(ui::Image::named(QStringLiteral("memory_select_date_icon_cancel")), ui::ControlStateNormal);
  cancelButton_->setImageEdgeInsets(insets);
  cancelButton_->addTarget(weak, [weak](ui::Control&) { if (auto self = weak.lock()) self->dismiss(); },
                           ui::ControlEventTouchUpInside);
  contentView_->addSubview(cancelButton_);

  // On a panel 320 wide the title spans x 60 to 260, exactly between cancel's right edge at 60 and
  // ok's left edge at 260; a narrower panel would make them overlap.
  dateTitleLabel_ = std::make_shared<ui::Label>(ui::Rect((w - 200) / 2, 30, 200, 30));
  dateTitleLabel_->setTextAlignment(ui::TextAlignment::Center);
  dateTitleLabel_->setFont(ui::Font::systemFontOfSize(20));
  dateTitleLabel_->setBackgroundColor(ui::Color::clear());
  contentView_->addSubview(dateTitleLabel_);

  contentView_->addSubview(datePicker());

  auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->dismiss();
  });
  swipe->setDirection(ui::SwipeGestureRecognizerDirectionUp);
  contentView_->addGestureRecognizer(swipe);
}

const KRWheelDatePicker::Ptr& KRDatePicker::datePicker() {
  if (!datePicker_) {
    datePicker_ = KRWheelDatePicker::create(ui::Rect(0, 70, bounds().width(), 175));
    // This shared pointer points at the delegate base but shares the panel's existing ownership;
    // one made from the bare pointer would count separately and delete the panel twice.
    datePicker_->setDelegate(std::shared_ptr<KRWheelDatePickerDelegate>(sharedView(), this));
    datePicker_->setFont(ui::Font::systemFontOfSize(18));
    datePicker_->setPickerColor(ui::Color::clear());
    datePicker_->setBgColor(ui::Color::clear());
    datePicker_->setSeparatorLineColor(ui::Color::lightGray());
    if (auto girl = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGirlColor"))) {
      datePicker_->setSelectedTextColor(*girl);
    }
    // Ok without a moved column hands back what the wheel shows, never nothing.
    if (!selectDate_) {
      selectDate_ = fnd::Date(fnd::Clock::now());
    }
    datePicker_->setDate(*selectDate_);
    datePicker_->setDateFormat(pickerFormat_);
  }
  return datePicker_;
}

void KRDatePicker::setSelectDate(const fnd::Date& date) {
  // Stored first, so that a wheel created by the next call starts on this date instead of on now.
  selectDate_ = date;
  datePicker()->setDate(date);
}

void KRDatePicker::showWithDone(DoneBlock done) { showWithDone(std::move(done), {}); }

void KRDatePicker::showWithDone(DoneBlock done, DismissBlock dismiss) {
  doneBlock_ = std::move(done);
  dismissBlock_ = std::move(dismiss);
  if (selectDate_) {
    datePickerDateDidChange(*datePicker(), *selectDate_);
  } else {
    dateTitleLabel_->setText({});
  }
  // Touches stay off during the slide, so a tap cannot start hiding a panel that is still
  // arriving.
  setUserInteractionEnabled(false);
  const double w = bounds().width();
  std::weak_ptr<KRDatePicker> weak = std::static_pointer_cast<KRDatePicker>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      AnimationDuration,
      [this, w] {
        backgroundView_->setAlpha(0.5);
        contentView_->setFrame(ui::Rect(0, 0, w, ContentHeight));
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->setUserInteractionEnabled(true);
      });
}

void KRDatePicker::done() {
  // A column still turning stops on the row it shows; its report sets the date handed over.
  if (datePicker_) datePicker_->settle();
  auto block = std::move(doneBlock_);
  // Dropping the other block keeps a later dismiss() from answering the same showing twice. The
  // date is copied into the closure after the wheel has settled, so later changes to selectDate_
  // do not reach the caller.
  dismissBlock_ = {};
  hide([block, date = selectDate_] {
    if (block) block(date);
  });
}

void KRDatePicker::dismiss() {
  // The cancel button, a tap on the dimmed ground and an upward swipe all end here. After the
  // one-block showWithDone this block is empty and the panel just slides away.
  auto block = std::move(dismissBlock_);
  doneBlock_ = {};
  hide([block] {
    if (block) block();
  });
}

void KRDatePicker::hide(std::function<void()> after) {
  setUserInteractionEnabled(false);
  const double w = bounds().width();
  // The window's hold ends at removal; this keeps the panel until its block has run.
  auto self = std::static_pointer_cast<KRDatePicker>(sharedView());
  ui::ViewAnimation::animateWithDuration(
      AnimationDuration,
      [this, w] {
        backgroundView_->setAlpha(0);
        contentView_->setFrame(ui::Rect(0, -ContentHeight, w, ContentHeight));
      },
      [self, after = std::move(after)](bool) {
        self->setUserInteractionEnabled(true);
        // Removal comes before the block, so the caller's code runs with the panel already out of
        // the window. The animation's finished flag is ignored, so an interrupted slide still
        // delivers the answer.
        self->removeFromSuperview();
        after();
      });
}

void KRDatePicker::datePickerDateDidChange(KRWheelDatePicker& /*picker*/, const fnd::Date& date) {
  selectDate_ = date;
  dateTitleLabel_->setText(dateFormatter_.stringFromDate(date));
}
