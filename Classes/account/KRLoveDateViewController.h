#pragma once

#include "Classes/shell/widgets/KRPartnerEdit.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Platform/Foundation/Date.h"

#include <memory>

namespace ui {
class Button;
class DatePicker;
class TextField;
}  // namespace ui

// Shows the day the couple's relationship began on a date wheel and saves a changed day to the couple record.
// Made for one visit: the chosen day lives in the wheel until a save succeeds.
class KRLoveDateViewController final : public KRSecondViewController {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] const fnd::Date& date() const { return date_; }
  // Also rewrites the field: the day, two spaces and its lunar date.
  void setDate(const fnd::Date& date);
  void dateChanged();
  void doneClicked();

  [[nodiscard]] const std::shared_ptr<ui::TextField>& lovedateField() const { return lovedateField_; }
  [[nodiscard]] const std::shared_ptr<ui::DatePicker>& datePicker() const { return datePicker_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

 private:
  void send(const QString& text);
  fnd::Date date_;
  std::shared_ptr<ui::TextField> lovedateField_;
  std::shared_ptr<ui::DatePicker> datePicker_;
  std::shared_ptr<ui::Button> doneButton_;
  bool saving_ = false;
  // The partner may change the start date while this screen is open.
  KRPartnerEdit partnerEdit_;
};
