#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>

// The e-mail page of the sign-up: address and password, fixes for common QQ-mail slips, a check that the
// address is free, and a confirmation before the details page.
class KRRegisterViewController : public KRBaseViewController, public ui::TextFieldDelegate {
 public:
  static inline const QString kCheckingText = QStringLiteral("检查邮箱中...");
  // Where the user agreement lives on the program's static web host (configuration "account", "static_web_host").
  static inline const QString kAgreementPath = QStringLiteral("/protocal.html");

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  [[nodiscard]] const std::shared_ptr<ui::Label>& protocolLabel() const { return protocolLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
  [[nodiscard]] const std::shared_ptr<KREmailAutocompleteTextField>& usernameField() const { return usernameField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

  void back();
  void nextStep();
  void protocolLabelClicked();
  void bgClicked();

  bool textFieldShouldReturn(ui::TextField& textField) override;
  void textFieldDidBeginEditing(ui::TextField& textField) override;

  // The password as the confirmation shows it: one bullet per character.
  [[nodiscard]] static QString maskedPassword(const QString& password);
  [[nodiscard]] static QString agreementURL();

 private:
  void confirm();

  std::shared_ptr<ui::Label> protocolLabel_;
  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::Button> nextButton_;
  std::shared_ptr<KREmailAutocompleteTextField> usernameField_;
  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::Label> titleLabel_;
  bool titleFaded_ = false;
};
