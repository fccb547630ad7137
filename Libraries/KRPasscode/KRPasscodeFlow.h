#pragma once

#include <QString>

// The passcode lock's judgement of four-digit entries, without a screen: the phases of each action, the
// prompts, the failure count and its text. The screen shows what it says; the callers store codes and sign out.
enum KRPasscodeAction { KRPasscodeActionSet = 0, KRPasscodeActionDisable = 1, KRPasscodeActionUnlock = 2, KRPasscodeActionChange = 3 };

class KRPasscodeFlow final {
 public:
  static constexpr int kLength = 4;
  static constexpr int kMaxFailures = 5;

  enum class Outcome {
    None,                // not four digits, or an action without entries
    NextPhase,           // forward to the next phase
    Mismatch,            // a confirmation that differs: back to the phase of the new code
    Failed,              // a wrong code; failedAttempts() moved on
    EnteredPasscode,     // Disable or Unlock: the stored code
    EnteredAlternative,  // Disable or Unlock: the alternative code
    SetPasscode,         // Set: entered twice alike; passcode() holds it
    ChangedPasscode,     // Change: the new code entered twice alike
  };

  explicit KRPasscodeFlow(int action, int failedAttempts = 0);

  [[nodiscard]] int action() const { return action_; }
  [[nodiscard]] int phase() const { return phase_; }
  [[nodiscard]] const QString& passcode() const { return passcode_; }
  void setPasscode(const QString& passcode) { passcode_ = passcode; }
  [[nodiscard]] const QString& alternativePasscode() const { return alternative_; }
  void setAlternativePasscode(const QString& code) { alternative_ = code; }
  [[nodiscard]] int failedAttempts() const { return failedAttempts_; }

  // Judges a complete entry (its first four characters); fewer characters judge nothing. A free-form entry
  // (the boxed field, submitted by its button) is judged whole; an empty one judges nothing.
  Outcome enter(const QString& entry, bool freeForm = false);
  // Back to the first phase, as a screen that appears again starts; what was entered so far stays.
  void restart() { phase_ = 0; }
  // True once the last failure was the fifth: the screen cancels, whatever the action.
  [[nodiscard]] bool exhausted() const { return failedAttempts_ >= kMaxFailures; }

  [[nodiscard]] QString title() const;
  // The prompt of the current phase, one of the three below.
  [[nodiscard]] QString prompt() const;
  // The first code of Set, Disable and Unlock, and the new code of Change.
  [[nodiscard]] const QString& enterPrompt() const { return enterPrompt_; }
  void setEnterPrompt(const QString& prompt) { enterPrompt_ = prompt; }
  // The repetition of a new code (Set and Change).
  [[nodiscard]] const QString& confirmPrompt() const { return confirmPrompt_; }
  void setConfirmPrompt(const QString& prompt) { confirmPrompt_ = prompt; }
  // The old code of Change.
  [[nodiscard]] const QString& changePrompt() const { return changePrompt_; }
  void setChangePrompt(const QString& prompt) { changePrompt_ = prompt; }
  // The text of the failure box for the current count.
  [[nodiscard]] QString failureText() const;
  static constexpr const char* kMismatchMessage = "两次密码不一致，重新输入.";

 private:
  Outcome fail();

  int action_;
  int phase_ = 0;
  QString passcode_;
  QString alternative_;
  int failedAttempts_ = 0;
  QString enterPrompt_;
  QString confirmPrompt_;
  QString changePrompt_;
};
