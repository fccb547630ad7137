#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Input/TextField.h"

#include <memory>

// "更改密码": the signed-in user proves the old password and sets a new one; the service's new tokens replace
// the stored ones. Pushed by the account page.
class KRChangePasswordViewController final : public KRSecondViewController, public ui::TextFieldDelegate {
 public:
  static constexpr int kMinLength = 6;
  static constexpr int kMaxLength = 20;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // The right bar button's action.
  void changePSW();
  bool textFieldShouldReturn(ui::TextField& textField) override;

  [[nodiscard]] const std::shared_ptr<ui::TextField>& oldPSWField() const { return oldPSWField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& PSWField() const { return PSWField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& confirmPSWField() const { return confirmPSWField_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

 private:
  std::shared_ptr<ui::TextField> passwordField(double y, const QString& placeholder, ui::ReturnKeyType returnKey);

  std::shared_ptr<ui::TextField> oldPSWField_;
  std::shared_ptr<ui::TextField> PSWField_;
  std::shared_ptr<ui::TextField> confirmPSWField_;
  std::shared_ptr<ui::View> contentView_;
};
