#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Libraries/KRPasscode/KRPasscodeFlow.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <array>
#include <memory>

class KRPasscodeViewController;

// Who hears the passcode screen's answers; the screen never dismisses itself. Every call is optional.
class KRPasscodeViewControllerDelegate {
 public:
  virtual ~KRPasscodeViewControllerDelegate() = default;
  virtual void KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController& screen) {}
  // The left button, or the fifth wrong entry.
  virtual void KRPasscodeViewControllerDidCancel(KRPasscodeViewController& screen) {}
  virtual void KRPasscodeViewControllerDidSetPasscode(KRPasscodeViewController& screen) {}
  virtual void KRPasscodeViewControllerDidChangePasscode(KRPasscodeViewController& screen) {}
  virtual void KRPasscodeViewControllerDidEnterAlternativePasscode(KRPasscodeViewController& screen) {}
  virtual void KRPasscodeViewControllerDidFailToEnterPasscode(KRPasscodeViewController& screen, int failedAttempts) {}
};

// The four-digit passcode screen: set a code (twice), switch the lock off, unlock the application, or change the
// code. Digits go into a hidden number-pad field and show as dots; the fourth digit decides, and a new phase
// slides in over the old one. Not simple, the entry is a visible boxed field that the right bar button submits.
// Presented, it is a form sheet; every time it appears it starts at the first phase. The unlock's wrong entries are kept with the account state until a right entry or
// a sign-out, so leaving the application does not reset the limit of five.
class KRPasscodeViewController final : public KRSkinViewController {
 public:
  static constexpr int kLength = KRPasscodeFlow::kLength;

  explicit KRPasscodeViewController(KRPasscodeAction action);

  [[nodiscard]] KRPasscodeAction action() const { return action_; }
  [[nodiscard]] std::shared_ptr<KRPasscodeViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRPasscodeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const QString& passcode() const { return flow_.passcode(); }
  void setPasscode(const QString& passcode) { flow_.setPasscode(passcode); }
  [[nodiscard]] const QString& alternativePasscode() const { return flow_.alternativePasscode(); }
  void setAlternativePasscode(const QString& code) { flow_.setAlternativePasscode(code); }
  [[nodiscard]] int failedAttempts() const { return flow_.failedAttempts(); }
  [[nodiscard]] int phase() const { return flow_.phase(); }
  [[nodiscard]] const QString& message() const { return message_; }
  void setMessage(const QString& message);
  // Four digits shown as dots (the default), or a free-form boxed field; read when the view is built.
  [[nodiscard]] bool isSimple() const { return simple_; }
  void setSimple(bool simple) { simple_ = simple; }
  // The prompts of the phases (see KRPasscodeFlow); the shown one changes at the next phase change.
  [[nodiscard]] const QString& enterPrompt() const { return flow_.enterPrompt(); }
  void setEnterPrompt(const QString& prompt) { flow_.setEnterPrompt(prompt); }
  [[nodiscard]] const QString& confirmPrompt() const { return flow_.confirmPrompt(); }
  void setConfirmPrompt(const QString& prompt) { flow_.setConfirmPrompt(prompt); }
  [[nodiscard]] const QString& changePrompt() const { return flow_.changePrompt(); }
  void setChangePrompt(const QString& prompt) { flow_.setChangePrompt(prompt); }
  // Placed behind the entry when set before the view is built.
  [[nodiscard]] const std::shared_ptr<ui::View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<ui::View> view) { backgroundView_ = std::move(view); }

  // Everything but the bars: it slides when the phase changes.
  [[nodiscard]] const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  // The picture of the previous phase while it slides out; null otherwise.
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& snapshotView() const { return snapshotView_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& entryField() const { return field_; }
  // The white box around the visible field when the screen is not simple; null otherwise.
  [[nodiscard]] const std::shared_ptr<ui::View>& entryBox() const { return entryBox_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& promptLabel() const { return promptLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& failedAttemptsLabel() const { return failedLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& failedBox() const { return failedBox_; }
  [[nodiscard]] const std::array<std::shared_ptr<ui::View>, kLength>& dots() const { return dots_; }
  // How many dots show an entered digit.
  [[nodiscard]] int shownDots() const;

  // The field's text after an edit, kept to its digits; the fourth digit decides (simple), or the submit button
  // follows it. After the fifth failure nothing more is taken.
  void enterDigits(const QString& typed);
  // The right bar button of a screen that is not simple: judges the whole entry.
  void submit();
  void cancel();

  // True while an unlock screen is in a window.
  [[nodiscard]] static bool isUnlockScreenShown();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  // Clears the entry for the flow's phase; animated, the new phase slides in from the side it lies on.
  void showScreenForPhase(int previousPhase, bool animated);
  void handleCompleteField(const QString& entry, bool freeForm);
  void updateSubmitButton();
  void showKeyboard(const fnd::Notification& notification);
  void showFailedAttempts();
  void resetFailedAttempts();
  void storeFailures() const;
  [[nodiscard]] static QString failuresKey();

  KRPasscodeAction action_;
  KRPasscodeFlow flow_;
  std::weak_ptr<KRPasscodeViewControllerDelegate> delegate_;
  QString message_;
  bool simple_ = true;
  std::shared_ptr<ui::View> backgroundView_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::View> entryBox_;
  std::shared_ptr<ui::ImageView> snapshotView_;
  std::shared_ptr<ui::TextField> field_;
  std::shared_ptr<ui::Label> promptLabel_;
  std::shared_ptr<ui::Label> messageLabel_;
  std::shared_ptr<ui::View> failedBox_;
  std::shared_ptr<ui::Label> failedLabel_;
  std::array<std::shared_ptr<ui::View>, kLength> dots_{};
  bool judging_ = false;
};
