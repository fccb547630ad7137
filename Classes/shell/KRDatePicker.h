#pragma once

#include "Libraries/KRWheelDatePicker/KRWheelDatePicker.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>

// The panel that drops from the top of the window over a dimmed ground to pick a date: a title with the date
// on the wheel, cancel and ok buttons, the wheel below. It covers the key window from creation until it has
// slid away after ok or cancel; exactly one of the two blocks runs per showing.
class KRDatePicker final : public ui::View, public KRWheelDatePickerDelegate {
 public:
  using Ptr = std::shared_ptr<KRDatePicker>;
  using DoneBlock = std::function<void(const std::optional<fnd::Date>& date)>;
  using DismissBlock = std::function<void()>;

  static constexpr double ContentHeight = 275;
  static constexpr double AnimationDuration = 0.25;

  // Use initWithFormat: it joins the key window, which needs the panel shared.
  explicit KRDatePicker(KRWheelDatePickerFormat format);
  // Builds the hidden panel and lays it over the key window at once (null without a key window).
  [[nodiscard]] static Ptr initWithFormat(KRWheelDatePickerFormat format);

  [[nodiscard]] KRWheelDatePickerFormat pickerFormat() const { return pickerFormat_; }
  // The date the wheel rests on: the one set, or now when none was; ok hands over what it shows.
  [[nodiscard]] const std::optional<fnd::Date>& selectDate() const { return selectDate_; }
  void setSelectDate(const fnd::Date& date);
  // Made on first ask.
  [[nodiscard]] const KRWheelDatePicker::Ptr& datePicker();

  void showWithDone(DoneBlock done);
  void showWithDone(DoneBlock done, DismissBlock dismiss);
  void done();
  void dismiss();

  void datePickerDateDidChange(KRWheelDatePicker& picker, const fnd::Date& date) override;

  [[nodiscard]] const ui::View::Ptr& backgroundView() const { return backgroundView_; }
  [[nodiscard]] const ui::View::Ptr& contentView() const { return contentView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateTitleLabel() const { return dateTitleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

 private:
  void build();
  // Slides the panel away, leaves the window, then runs `after`.
  void hide(std::function<void()> after);

  ui::View::Ptr backgroundView_;
  ui::View::Ptr contentView_;
  std::shared_ptr<ui::Label> dateTitleLabel_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> doneButton_;
  fnd::DateFormatter dateFormatter_;
  DoneBlock doneBlock_;
  DismissBlock dismissBlock_;
  KRWheelDatePickerFormat pickerFormat_;
  std::optional<fnd::Date> selectDate_;
  KRWheelDatePicker::Ptr datePicker_;
};
