#pragma once

#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"

#include <memory>

// "忘记密码": asks the service to mail a password-reset link. The account page pushes it with my e-mail; the
// log-in screen presents it in a navigation controller of its own with what its user-name field holds.
class KRForgetPasswordViewController final : public KRSecondViewController, public ui::TextFieldDelegate {
 public:
  explicit KRForgetPasswordViewController(QString email = {});
  [[nodiscard]] static std::shared_ptr<KRForgetPasswordViewController> initFromEmail(const QString& email);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void bgClicked();
  void doneClicked();
  // Closes the presented form, or pops a pushed page.
  void back() { KRSecondViewController::back(); }
  bool textFieldShouldReturn(ui::TextField& textField) override;

  [[nodiscard]] const QString& email() const { return email_; }
  [[nodiscard]] const KREmailAutocompleteTextField::Ptr& usernameField() const { return usernameField_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& noteLabel() const { return noteLabel_; }

 private:
  QString email_;
  KREmailAutocompleteTextField::Ptr usernameField_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::Button> doneButton_;
  std::shared_ptr<ui::Label> noteLabel_;
};
