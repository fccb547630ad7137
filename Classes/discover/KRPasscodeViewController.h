#pragma once

#include "Classes/shell/KRSkinViewController.h"

#include "Platform/UI/Input/TextField.h"

#include <QString>

#include <memory>

class KRPasscodeViewController;

// Who hears the passcode screen's answers; the screen never dismisses itself.
class KRPasscodeViewControllerDelegate {
 public:
  virtual ~KRPasscodeViewControllerDelegate() = default;
  virtual void KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController& screen) = 0;
  // The log-out button of the unlock screen.
  virtual void KRPasscodeViewControllerDidCancel(KRPasscodeViewController& screen) = 0;
};

enum KRPasscodeAction { KRPasscodeActionSet = 0, KRPasscodeActionChange = 1, KRPasscodeActionUnlock = 2 };

// The four-digit passcode screen. So far its unlock form: four digits are compared with the stored passcode;
// the right ones are answered, wrong ones counted and cleared; its left button "注销" asks for the log-out.
class KRPasscodeViewController final : public KRSkinViewController {
 public:
  static constexpr int kLength = 4;

  explicit KRPasscodeViewController(KRPasscodeAction action) : action_(action) {}

  [[nodiscard]] KRPasscodeAction action() const { return action_; }
  [[nodiscard]] std::shared_ptr<KRPasscodeViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRPasscodeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const QString& passcode() const { return passcode_; }
  void setPasscode(const QString& passcode) { passcode_ = passcode; }
  [[nodiscard]] int failedAttempts() const { return failedAttempts_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& entryField() const { return field_; }

  // The digits typed so far; the fourth one decides.
  void enterDigits(const QString& digits);
  void cancel();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  KRPasscodeAction action_;
  std::weak_ptr<KRPasscodeViewControllerDelegate> delegate_;
  QString passcode_;
  int failedAttempts_ = 0;
  std::shared_ptr<ui::TextField> field_;
};
