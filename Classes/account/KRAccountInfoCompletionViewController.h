#pragma once

#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"

#include <functional>
#include <memory>
#include <utility>

// "绑定邮箱": binds an e-mail address and a password to a couple account made through a social platform, so that
// the partner can log in with them. Pushed (account page, settings, profile, feed cover) or presented as the
// root of its own navigation controller (invitation overlay, chat). After success it leads to the account page
// with the invitation on top.
class KRAccountInfoCompletionViewController final : public KRSecondViewController, public ui::TextFieldDelegate {
 public:
  static constexpr int kMinPasswordLength = 6;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The confirm button's action.
  void completeInfo();
  // The presented form's left bar button.
  void cancel();
  // The way out after success: to the account page with the invitation.
  void back();
  void bgClicked();

  bool textFieldShouldClear(ui::TextField& textField) override;
  bool textFieldShouldReturn(ui::TextField& textField) override;

  [[nodiscard]] const KREmailAutocompleteTextField::Ptr& emailField() const { return emailField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }

 private:
  void sendCompletion(const QString& email, const QString& password);

  KREmailAutocompleteTextField::Ptr emailField_;
  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::Button> nextButton_;
};
