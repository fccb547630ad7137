#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>

// The log-in page: the couple's e-mail and password, and the gender button that starts the sign-in and says
// which partner this phone belongs to.
class KRLoginViewController : public KRBaseViewController, public ui::TextFieldDelegate {
 public:
  static inline const QString kSigningInText = QStringLiteral("正在登录..");

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] const std::shared_ptr<KREmailAutocompleteTextField>& usernameField() const { return usernameField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& boyButton() const { return boyButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& girlButton() const { return girlButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
  [[nodiscard]] const ui::View::Ptr& buttonContainerView() const { return buttonContainerView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& forgetPasswordButton() const { return forgetButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& feedbackButton() const { return feedbackButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& weixinButton() const { return weixinButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& qqButton() const { return qqButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sinaButton() const { return sinaButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

  void back();
  // The sender's tag is the gender of the sign-in: 1 the man, 2 the woman.
  void login(const ui::Button& sender);
  void registerClicked();
  void feedbackClicked();
  void forgetPasswordClicked();
  void bgClicked();
  void weiboLogin();
  void qqlogin();
  void wechatLogin();
  void loginWithPlatform(const QString& identifier);

  bool textFieldShouldReturn(ui::TextField& textField) override;
  bool textFieldShouldClear(ui::TextField& textField) override;

 private:
  // Presents a screen from outside the start pages in its own navigation stack, with a back item that closes it.
  void presentWithBackItem(const ui::ViewController::Ptr& screen);

  std::shared_ptr<KREmailAutocompleteTextField> usernameField_;
  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::Button> boyButton_;
  std::shared_ptr<ui::Button> girlButton_;
  std::shared_ptr<ui::Button> backButton_;
  ui::View::Ptr buttonContainerView_;
  std::shared_ptr<ui::Button> registerButton_;
  std::shared_ptr<ui::Button> forgetButton_;
  std::shared_ptr<ui::Button> feedbackButton_;
  std::shared_ptr<ui::Button> weixinButton_;
  std::shared_ptr<ui::Button> qqButton_;
  std::shared_ptr<ui::Button> sinaButton_;
  std::shared_ptr<ui::Label> textLabel_;
};
