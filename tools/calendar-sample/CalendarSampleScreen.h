/*
 * Ties a calendar picker to a day pager inside one view controller, which is the picker's delegate
 * and data source and the pull gesture's delegate. viewDidLoad builds and connects the views; from
 * then on control arrives through callbacks. A page turn moves the picker's date and rewrites the
 * labels, a pull on the pager goes to the picker, and the picker's reports resize the pager and
 * switch its paging. The highlighted date lives in the picker alone; the labels are derived from
 * it.
 */
#pragma once

// The calendar picker as the memory page uses it: the picker at the top, the day pager under it following the
// picker's height, a vertical pull on the pager folding or unfolding the calendar, and pages that move the
// highlighted day by one. Days and marks come from a small table; colours and pictures from the skin.

#include "Classes/memories/KRMemoryCycleScrollView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/calendar-picker/KRCalendarPicker.h"
#include "Libraries/calendar-picker/KRCalendarSkin.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Views/Label.h"

#include <cmath>
#include <map>
#include <memory>

namespace calendarsample {

// The program's own skin answers the picker's colours and pictures, as on the memory page.
inline void installSkin() {
  KRCalendarSkin::setProviders(
      [](const QString& key) { return KRSkinManager::shareInstance()->colorWithKey(key); },
      [](const QString& key) { return KRSkinManager::shareInstance()->imageWithKey(key); });
}

class CalendarSampleScreen final : public ui::ViewController,
                                   public KRCalendarPickerDelegateProtocol,
                                   public KRCalendarPickerDataSourceProtocol,
                                   public ui::GestureRecognizerDelegate {
 public:
  // Notes by day of month, and the marked days (1 an anniversary, 4 a birthday).
  std::map<int, int> notes{{3, 1}, {9, 2}, {18, 1}, {22, 3}};
  // Like the notes, keyed by day of month without month or year: the 14th is marked in whatever
  // month the picker asks about.
  std::map<int, int> marks{{14, 1}, {25, 4}};

  [[nodiscard]] const KRCalendarPicker::Ptr& picker() const { return picker_; }
  [[nodiscard]] const KRMemoryCycleScrollView::Ptr& pager() const { return pager_; }

  void viewDidLoad() override {
    installSkin();
    view()->setBackgroundColor(ui::Color::fromHex(0xF2F2F2));
    const double width = view()->bounds().width();
    picker_ = KRCalendarPicker::create(ui::Rect(0, 20, width, 0));
    view()->addSubview(picker_);
    // The screen must already be owned by a shared_ptr, as main.cpp does with make_shared;
    // otherwise shared_from_this throws.
    auto self = std::static_pointer_cast<CalendarSampleScreen>(shared_from_this());
    picker_->setDelegate(std::weak_ptr<KRCalendarPickerDelegateProtocol>(self));
    picker_->setDataSource(std::weak_ptr<KRCalendarPickerDataSourceProtocol>(self));

    pager_ = KRMemoryCycleScrollView::create(pagerFrame(picker_->frame().height()));
    for (int i = 0; i < 3; ++i) {
      auto page = std::make_shared<ui::Label>();
      page->setTextAlignment(ui::TextAlignment::Center);
      page->setTextColor(ui::Color::darkGray());
      page->setBackgroundColor(ui::Color::white());
      pages_.push_back(page);
    }
    // The screen owns the pager and the pager stores the closure, so a strong capture would be a
    // cycle that keeps the screen alive.
    std::weak_ptr<CalendarSampleScreen> weak = self;
    pager_->setFetchAllContentViewWithDirection([weak](int direction) {
      std::vector<ui::View::Ptr> views;
      auto me = weak.lock();
      if (!me) return views;
      // The direction is added as days: from the 18th, 1 gives the 19th and the pages then read
      // 18, 19 and 20. The date moves before relabel, which reads it back from the picker; 0 only
      // refreshes the labels.
      if (direction != 0 && me->picker_) {
        const auto& cal = me->picker_->calendar();
        me->picker_->setDate(cal.dateByAddingDays(me->picker_->highlightedDate(), direction),
                             me->picker_->currentState(), true, false);
      }
      me->relabel();
      for (const auto& p : me->pages_) views.push_back(p);
      return views;
    });
    // Off until calendarPickerDidSetState reports the week state.
    pager_->scrollView()->setScrollEnabled(false);
    view()->addSubview(pager_);

    auto pull = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& r) {
      if (auto me = weak.lock()) me->picker_->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(r));
    });
    pull->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    pager_->addGestureRecognizer(pull);
  }

  // Only mostly vertical pulls fold or unfold; sideways ones page.
  bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override {
    // The cast holds because this delegate is given to the pan recognizer alone. A velocity of
    // (40, -200) begins the pull; (200, 40) or equal speeds do not.
    const auto v = static_cast<ui::PanGestureRecognizer&>(recognizer).velocityInView(nullptr);
    return std::abs(v.y) > std::abs(v.x);
  }

  // The delegate is set before the pager exists, so a report in between is skipped; viewDidLoad
  // then reads the picker's height itself.
  void calendarPickerAnimateNewHeight(KRCalendarPicker&, double height) override {
    if (pager_) pager_->setFrame(pagerFrame(height));
  }
  void calendarPickerDidSetState(KRCalendarPicker&, int state, int) override {
    if (pager_) pager_->scrollView()->setScrollEnabled(state == KRCalendarPickerStateWeek);
  }
  void calendarPickerDateSelected(KRCalendarPicker&, const fnd::Date&, int) override { relabel(); }

  int calendarPickerNumberOfEventsForDate(KRCalendarPicker& picker, const fnd::Date& date, int) override {
    const auto it = notes.find(picker.calendar().components(date).day);
    return it == notes.end() ? 0 : it->second;
  }
  int calendarPickerMarkTypeForDate(KRCalendarPicker& picker, const fnd::Date& date, int) override {
    const auto it = marks.find(picker.calendar().components(date).day);
    return it == marks.end() ? 0 : it->second;
  }

 private:
  [[nodiscard]] ui::Rect pagerFrame(double pickerHeight) {
    // 20 is the picker's own top. In a 667 high view a picker of 300 puts the pager at 320, 347
    // high.
    const double top = 20 + pickerHeight;
    return {0, top, view()->bounds().width(), view()->bounds().height() - top};
  }

  void relabel() {
    if (!picker_) return;
    const auto& cal = picker_->calendar();
    for (int i = 0; i < int(pages_.size()); ++i) {
      // Page 0 is the day before, page 1 the highlighted day, page 2 the day after. Calendar
      // arithmetic crosses month ends: around 1 March, page 0 shows the last day of February.
      const auto c = cal.components(cal.dateByAddingDays(picker_->highlightedDate(), i - 1));
      const auto it = notes.find(c.day);
      pages_[std::size_t(i)]->setText(QStringLiteral("%1.%2.%3 · %4")
                                          .arg(c.year)
                                          .arg(c.month, 2, 10, QLatin1Char('0'))
                                          .arg(c.day, 2, 10, QLatin1Char('0'))
                                          .arg(it == notes.end() ? 0 : it->second));
    }
  }

  KRCalendarPicker::Ptr picker_;
  KRMemoryCycleScrollView::Ptr pager_;
  std::vector<std::shared_ptr<ui::Label>> pages_;
};

}  // namespace calendarsample
