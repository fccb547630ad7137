#pragma once

#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/Foundation/Notification.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"

#include <memory>

// "更改注册邮箱": replaces the account's address, confirmed with the password. Only the activation page pushes
// it; after a change the navigation stack goes back to its root.
class KRChangeEmailViewController final : public KRSecondViewController, public ui::TextFieldDelegate {
 public:
  // Screens this low move up while the keyboard shows.
  static constexpr double kShortScreenHeight = 480;
  static constexpr double kKeyboardLift = 15;
  static constexpr int kMinPasswordLength = 6;

  ~KRChangeEmailViewController() override;

  void viewDidLoad() override;
  void doneClicked();
  void bgClicked();
  void keyboardWillShow(const fnd::Notification& notification);
  void keyboardWillHide(const fnd::Notification& notification);

  [[nodiscard]] const KREmailAutocompleteTextField::Ptr& emailField() const { return emailField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

 private:
  KREmailAutocompleteTextField::Ptr emailField_;
  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::Button> doneButton_;
};
