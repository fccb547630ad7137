#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// "账号未激活": tells the user the account's address is not activated (a forgotten password cannot then be
// reset), mails the activation link again and leads to the change of the address. Pushed by the account page
// and by the web pages' bridge.
class KRAccountActivateViewController final : public KRSecondViewController {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void sendActivateEmail();
  // Pushes the change of the address.
  void changeEmail();
  // A 12-point multi-line label whose first occurrence of `part` is drawn in `color`.
  [[nodiscard]] static std::shared_ptr<ui::Label> label(const QString& text, const QString& part,
                                                        const ui::Color& color);

  [[nodiscard]] double verticalOffset() const { return verticalOffset_; }
  [[nodiscard]] double leftOffset() const { return leftOffset_; }
  [[nodiscard]] double topMargin() const { return topMargin_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& stateLabel() const { return stateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& changeButton() const { return changeButton_; }

 private:
  double verticalOffset_ = 0;
  double leftOffset_ = 0;
  double topMargin_ = 0;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::Label> stateLabel_;
  std::shared_ptr<ui::Button> sendButton_;
  std::shared_ptr<ui::Button> changeButton_;
};
