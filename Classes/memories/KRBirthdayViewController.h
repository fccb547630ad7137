#pragma once

#include "Classes/shell/widgets/KRPartnerEdit.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/Foundation/Date.h"
#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Input/TextField.h"

#include <memory>

// Sets my birthday or my partner's: the date with its lunar date, a date wheel and a confirm button. Nothing is
// stored before the service accepts the date; then the profile, the feed and the memories are told.
class KRBirthdayViewController final : public KRSecondTableViewController {
 public:
  enum class Confirm { Unchanged, OutOfRange, Send };

  explicit KRBirthdayViewController(bool isMe) : isMe_(isMe) {}
  static std::shared_ptr<KRBirthdayViewController> initWithMeOrOther(bool isMe) {
    return std::make_shared<KRBirthdayViewController>(isMe);
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // What confirming a date does against the stored birthday ("yyyy-MM-dd", or empty when none is set).
  [[nodiscard]] static Confirm confirmFor(const fnd::Date& date, const QString& storedBirthday);
  // "yyyy-MM-dd", two spaces, the lunar date with its zodiac year.
  [[nodiscard]] static QString fieldText(const fnd::Date& date);

  [[nodiscard]] const fnd::Date& date() const { return date_; }
  void setDate(const fnd::Date& date);
  void doneClicked();
  [[nodiscard]] const std::shared_ptr<ui::TextField>& lovedateField() const { return field_; }
  [[nodiscard]] const std::shared_ptr<ui::DatePicker>& datePicker() const { return picker_; }

 private:
  void send(const QString& text);

  bool isMe_ = false;
  // The partner may set the same birthday while this screen is open.
  KRPartnerEdit partnerEdit_;
  fnd::Date date_;
  std::shared_ptr<ui::TextField> field_;
  std::shared_ptr<ui::DatePicker> picker_;
};
