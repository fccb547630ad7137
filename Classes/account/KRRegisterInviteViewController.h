#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Platform/UI/Controllers/MessageComposeViewController.h"

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// The overlay that asks the user to bring the partner in: a dimmed cover over its parent with a panel that
// explains signing in with the same e-mail and password and the other gender, and sends a ready-made message
// by text message, QQ or WeChat. It closes itself (fading out) after a channel was chosen or through the skip
// button; a channel it started goes on after it closed.
class KRRegisterInviteViewController final : public KRBaseViewController,
                                             public ui::MessageComposeViewControllerDelegate {
 public:
  static constexpr double kFadeDuration = 0.5;

  KRRegisterInviteViewController();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Adds the overlay as a child of `parent`, covering its view, and fades it in.
  void showInParent(const ui::ViewController::Ptr& parent);

  void inviteButtonClicked();
  void skipButtonClicked();
  void tipForIncompleteInfo();
  void backFromInfoCompletion();
  void sendSMS();
  void sendQQMessage();
  void sendWeixinMessage();
  void didFinishWithResult(ui::MessageComposeViewController& controller, ui::MessageComposeResult result) override;

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& inviteTitle() const { return inviteTitle_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& inviteText() const { return inviteText_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& inviteButton() const { return inviteButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& skipButton() const { return skipButton_; }

 private:
  void addConstraints();
  void close();
  // The screen that channels present from: the parent while the overlay is on it.
  [[nodiscard]] ui::ViewController::Ptr host() const;
  void shareTo(const QString& platform, const QString& label);

  std::shared_ptr<ui::ImageView> backgroundView_;
  std::shared_ptr<ui::Label> inviteTitle_;
  std::shared_ptr<ui::Label> inviteText_;
  std::shared_ptr<ui::Button> inviteButton_;
  std::shared_ptr<ui::Button> skipButton_;
  std::weak_ptr<ui::ViewController> host_;
  // Keeps the overlay alive while the composer it opened is up, since the composer holds its delegate weakly
  // and the overlay has already left its parent.
  std::shared_ptr<KRRegisterInviteViewController> awaitingComposer_;
  bool closing_ = false;
};
