#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <optional>

// The nickname dialog: a title, a prefix field and a suffix field, a note, and "取消" / "确定", in a box over a
// dimmed screen. A button tap hands both texts to the completion handler and leaves the dialog open until
// someone calls close(); without a handler the tap closes it.
class OMAlertTextFieldView final : public ui::View, public ui::TextFieldDelegate {
 public:
  using Ptr = std::shared_ptr<OMAlertTextFieldView>;
  using CompletionHandler = std::function<void(OMAlertTextFieldView& dialog, bool done)>;

  static constexpr int kCancelTag = 100;
  static constexpr int kDoneTag = 101;
  static constexpr double kAnimationDuration = 0.2;
  // The keyboard's height: the box is centred in what is left above it.
  static constexpr double kKeyboardHeight = 216;
  static constexpr double kButtonRowHeight = 40;

  // Covers the parent, or the main screen when there is none (then it joins the key window when shown).
  explicit OMAlertTextFieldView(ui::View::Ptr parentView = nullptr);

  // With the current halves of the community user.
  [[nodiscard]] static Ptr alertWithTitle(const QString& title);
  [[nodiscard]] static Ptr alertWithTitle(const QString& title, const std::optional<QString>& prefix,
                                          const std::optional<QString>& suffix);

  void showWithCompletionHandler(CompletionHandler handler);
  void doneButtonEnable(bool enabled);
  void close();

  // The fields' texts when a button was last tapped; nothing before.
  [[nodiscard]] const std::optional<QString>& prefix() const { return prefix_; }
  [[nodiscard]] const std::optional<QString>& suffix() const { return suffix_; }

  // The first failed check of a nickname's halves in the order the dialog shows them, after trimming blanks
  // (space separators and tabs, not line breaks); lengths in UTF-16 units.
  [[nodiscard]] static std::optional<QString> nicknameError(const QString& prefix, const QString& suffix);
  [[nodiscard]] static QString trimBlanks(const QString& text);

  [[nodiscard]] const ui::View::Ptr& dialogView() const { return dialogView_; }
  [[nodiscard]] const ui::View::Ptr& containerView() const { return containerView_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& prefixNameField() const { return prefixNameField_; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& suffixNameField() const { return suffixNameField_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

 private:
  void buildContent(const QString& title, const std::optional<QString>& prefix, const std::optional<QString>& suffix);
  void buildDialog();
  void buttonTapped(int tag);

  std::weak_ptr<ui::View> parentView_;
  ui::View::Ptr dialogView_;
  ui::View::Ptr containerView_;
  std::shared_ptr<ui::TextField> prefixNameField_;
  std::shared_ptr<ui::TextField> suffixNameField_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> doneButton_;
  CompletionHandler completionHandler_;
  std::optional<QString> prefix_;
  std::optional<QString> suffix_;
};
