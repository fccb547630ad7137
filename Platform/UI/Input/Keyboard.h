#pragma once

#include "Platform/UI/Views/View.h"

#include <QString>

#include <memory>

namespace ui {

class Responder;

inline const QString KeyboardWillShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString KeyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
inline const QString KeyboardWillHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
inline const QString KeyboardDidHideNotification = QStringLiteral("UIKeyboardDidHideNotification");
// User info: frames as QRectF in screen points, the duration in seconds, the curve as an integer.
inline const QString KeyboardFrameBeginUserInfoKey = QStringLiteral("UIKeyboardFrameBeginUserInfoKey");
inline const QString KeyboardFrameEndUserInfoKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
inline const QString KeyboardAnimationDurationUserInfoKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");
inline const QString KeyboardAnimationCurveUserInfoKey = QStringLiteral("UIKeyboardAnimationCurveUserInfoKey");

enum class KeyboardType {
  Default = 0,
  ASCIICapable = 1,
  NumbersAndPunctuation = 2,
  URL = 3,
  NumberPad = 4,
  PhonePad = 5,
  NamePhonePad = 6,
  EmailAddress = 7,
  DecimalPad = 8
};
enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// The software keyboard of the emulated phone. A text input that becomes first responder shows it (or its own
// input view in its place) at the bottom of the screen; resigning hides it. It slides up from below the screen
// and back down in the 0.25 s its notifications give, with the begin and end frames and the curve; the
// did-notifications come once that time has passed on the clock. Moving the focus between inputs keeps the keyboard up (a will-show with
// the new frame, no hide).
class Keyboard final {
 public:
  static constexpr double AnimationDuration = 0.25;
  static constexpr int AnimationCurve = 7;
  static constexpr double Height = 216;
  // With the candidate bar of the Chinese input method.
  static constexpr double HeightWithCandidates = 252;

  [[nodiscard]] static Keyboard& shared();

  [[nodiscard]] bool isVisible() const { return visible_; }
  // Where the keyboard (with any accessory) is, in screen points; empty when hidden.
  [[nodiscard]] Rect frame() const;
  [[nodiscard]] double height() const;
  // "zh-Hans" brings the candidate bar; anything else does not.
  [[nodiscard]] const QString& inputLanguage() const { return language_; }
  void setInputLanguage(const QString& language);
  [[nodiscard]] std::shared_ptr<Responder> owner() const { return owner_.lock(); }
  // The view standing for the keys: the owner's input view, or the system keyboard's.
  [[nodiscard]] View::Ptr keyboardView() const { return keyboardView_; }
  [[nodiscard]] bool isReturnKeyEnabled() const { return returnEnabled_; }

  // Called by text inputs.
  void willTakeFocus(const std::shared_ptr<Responder>& next);
  void show(const std::shared_ptr<Responder>& owner, View::Ptr inputView, View::Ptr accessoryView, KeyboardType type);
  void resigned(const Responder* owner);
  // The owner swapped its input view.
  void reloadInputViews(const Responder* owner, View::Ptr inputView, View::Ptr accessoryView);
  void setReturnKeyEnabled(bool enabled) { returnEnabled_ = enabled; }

  // Test hook: hidden, no owner, default language, nothing pending.
  void reset();

 private:
  Keyboard() = default;
  void post(const QString& name, const Rect& begin, const Rect& end);
  // Puts the views in the window where the keyboard shows, sliding up from below the screen with slideIn.
  void place(View::Ptr inputView, View::Ptr accessoryView, KeyboardType type, bool slideIn);
  [[nodiscard]] Rect shownFrame() const;
  [[nodiscard]] Rect hiddenFrame() const;

  bool visible_ = false;
  bool handover_ = false;
  bool returnEnabled_ = true;
  QString language_ = QStringLiteral("en-US");
  std::weak_ptr<Responder> owner_;
  View::Ptr keyboardView_;
  View::Ptr accessoryView_;
  View::Ptr systemKeyboard_;
  bool customInput_ = false;
  KeyboardType type_ = KeyboardType::Default;
  std::uint64_t generation_ = 0;
};

}  // namespace ui
