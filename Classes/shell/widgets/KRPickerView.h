#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/DateTimeWheelPicker.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// Receives the sheet's bar buttons. With the plain style the same object must also be the picker's data source
// and delegate (it derives from ui::PickerViewDataSource and ui::PickerViewDelegate).
class KRPickerViewTarget {
 public:
  virtual ~KRPickerViewTarget() = default;
  virtual void donePicker(ui::Button& sender) {}
  virtual void cancelPicker(ui::Button& sender) {}
};

// A sheet for the bottom of a screen: a 30-point bar (the time of creation, confirm and cancel) over either a
// plain picker fed by the target (style 0) or a date-time wheel from 1970 up to the moment of creation (style 1).
// Confirm stops a wheel still turning on what it shows before the target hears; a wheel stopped beyond its limits
// turns back to them and that confirm is not passed on (the next one is).
class KRPickerView final : public ui::View, public ui::DateTimeWheelPickerDelegate {
 public:
  using Ptr = std::shared_ptr<KRPickerView>;
  enum : int { StylePlain = 0, StyleDateTime = 1 };
  // Nothing, the plain picker's row of component 0, or the wheel's date.
  using Value = std::variant<std::monostate, int, fnd::Date>;
  using DateObserver = std::function<void(const std::optional<fnd::Date>& old, const std::optional<fnd::Date>& now)>;

  static constexpr double BarHeight = 30;

  // Use initWithFrame: the parts join the sheet once it is shared.
  KRPickerView(const ui::Rect& frame, std::weak_ptr<KRPickerViewTarget> target, int style);
  // Any other style builds the bar only.
  [[nodiscard]] static Ptr initWithFrame(const ui::Rect& frame, std::weak_ptr<KRPickerViewTarget> target, int style);

  [[nodiscard]] int style() const { return style_; }
  // The plain picker (style 0) or the date-time wheel (style 1); null otherwise.
  [[nodiscard]] const ui::View::Ptr& pickerView() const { return pickerView_; }
  [[nodiscard]] ui::DateTimeWheelPicker::Ptr dateTimePicker() const;
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }

  // Set only by a move of the wheel or by setValue; empty before. A wheel still turning first stops on the date
  // it shows.
  [[nodiscard]] const std::optional<fnd::Date>& pickerViewDateVaule();
  // Told of every change of pickerViewDateVaule (the old and the new value).
  void setDateObserver(DateObserver observer) { dateObserver_ = std::move(observer); }

  // What the wheel rests on; a wheel still turning first stops on what it shows.
  [[nodiscard]] Value pickerValue();
  // Every wheel stops on what it shows, as a finger laid on it would; false when what it showed lay beyond the
  // wheel's limits and it turned back to them (a save then takes nothing).
  bool settle();
  // Turns the wheel to the date and keeps it.
  void setValue(const fnd::Date& date);

  void didChangeDate(ui::DateTimeWheelPicker& picker, const QString& year, const QString& month, const QString& day,
                     const QString& hour, const QString& minute, const QString& weekday) override;

 private:
  void build();
  void keepDate(const std::optional<fnd::Date>& date);

  std::weak_ptr<KRPickerViewTarget> target_;
  int style_;
  ui::View::Ptr pickerView_;
  std::optional<fnd::Date> pickerViewDateVaule_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> confirmButton_;
  std::shared_ptr<ui::Button> cancelButton_;
  DateObserver dateObserver_;
};
