/*
 * Declares a page that keeps shared pointers to its widgets and exposes them read-only, next to
 * the handlers its buttons run. The pointers are filled in viewDidLoad, so the view has to be
 * loaded before they are used.
 */
#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>

// The welcome page, first page of the start interface: sign up, log in, or sign in through a social platform.
class KRStartViewController : public KRBaseViewController {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // The accessors return references to the page's own pointers: null before viewDidLoad, and valid
  // as references no longer than the page lives. Copy the pointer to keep a widget beyond that.
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& weixinButton() const { return weixinButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& qqButton() const { return qqButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sinaButton() const { return sinaButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

  void registerButtonClicked();
  void loginButtonClicked();
  void weixinLogin();
  void qqLogin();
  void weiboLogin();
  // Common end of the three platform handlers above, which differ just in the identifier they
  // pass.
  void loginWithPlatform(const QString& identifier);

 private:
  // The view tree holds these widgets too; the pointers here let the page reach them after layout.
  std::shared_ptr<ui::ImageView> backgroundImageView_;
  std::shared_ptr<ui::Button> registerButton_;
  std::shared_ptr<ui::Button> loginButton_;
  std::shared_ptr<ui::Button> weixinButton_;
  std::shared_ptr<ui::Button> qqButton_;
  std::shared_ptr<ui::Button> sinaButton_;
  std::shared_ptr<ui::Label> textLabel_;
};
