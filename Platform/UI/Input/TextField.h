#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/StandardEditActions.h"
#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Input/TextInputBuffer.h"
#include "Platform/UI/Input/TextInputCaret.h"
#include "Platform/UI/Text/TextStyle.h"

#include <optional>

namespace ui {

class TextField;

inline const QString TextFieldTextDidBeginEditingNotification =
    QStringLiteral("UITextFieldTextDidBeginEditingNotification");
inline const QString TextFieldTextDidChangeNotification = QStringLiteral("UITextFieldTextDidChangeNotification");
inline const QString TextFieldTextDidEndEditingNotification =
    QStringLiteral("UITextFieldTextDidEndEditingNotification");

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  [[nodiscard]] virtual bool textFieldShouldBeginEditing(TextField& textField) { return true; }
  virtual void textFieldDidBeginEditing(TextField& textField) {}
  [[nodiscard]] virtual bool textFieldShouldEndEditing(TextField& textField) { return true; }
  virtual void textFieldDidEndEditing(TextField& textField) {}
  [[nodiscard]] virtual bool shouldChangeCharactersInRange(TextField& textField, const fnd::Range& range,
                                                           const QString& string) {
    return true;
  }
  [[nodiscard]] virtual bool textFieldShouldClear(TextField& textField) { return true; }
  [[nodiscard]] virtual bool textFieldShouldReturn(TextField& textField) { return true; }
};

// A single line of editable text with a placeholder, optional left and right views, a clear button and
// secure entry. Becoming first responder begins editing and brings up the keyboard (or the input view).
class TextField : public Control, public TextInput, public StandardEditActions {
 public:
  using Ptr = std::shared_ptr<TextField>;

  TextField();
  explicit TextField(const Rect& frame);

  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

  [[nodiscard]] const QString& text() const { return buffer_.text(); }
  // By code: no delegate call and no notification.
  void setText(const QString& text);
  [[nodiscard]] const QString& placeholder() const { return placeholder_; }
  void setPlaceholder(const QString& text);
  [[nodiscard]] const Color& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const Color& color);
  [[nodiscard]] const Font& font() const { return font_; }
  void setFont(const Font& font);
  [[nodiscard]] const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  [[nodiscard]] TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style);
  [[nodiscard]] const View::Ptr& leftView() const { return leftView_; }
  void setLeftView(View::Ptr view);
  [[nodiscard]] TextFieldViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(TextFieldViewMode mode);
  [[nodiscard]] const View::Ptr& rightView() const { return rightView_; }
  void setRightView(View::Ptr view);
  [[nodiscard]] TextFieldViewMode rightViewMode() const { return rightViewMode_; }
  void setRightViewMode(TextFieldViewMode mode);
  [[nodiscard]] TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  [[nodiscard]] bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
  void setClearsOnBeginEditing(bool on) { clearsOnBeginEditing_ = on; }
  [[nodiscard]] bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool on);
  [[nodiscard]] KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  [[nodiscard]] ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  [[nodiscard]] TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(TextAutocorrectionType type) { autocorrection_ = type; }
  [[nodiscard]] TextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(TextAutocapitalizationType type) { autocapitalization_ = type; }
  [[nodiscard]] bool enablesReturnKeyAutomatically() const { return returnAuto_; }
  void setEnablesReturnKeyAutomatically(bool on) { returnAuto_ = on; }
  [[nodiscard]] const View::Ptr& inputView() const { return inputView_; }
  void setInputView(View::Ptr view) { inputView_ = std::move(view); }
  [[nodiscard]] const View::Ptr& inputAccessoryView() const { return accessoryView_; }
  void setInputAccessoryView(View::Ptr view) { accessoryView_ = std::move(view); }
  void reloadInputViews();

  [[nodiscard]] bool isEditing() const { return editing_; }
  [[nodiscard]] const fnd::Range& selectedRange() const { return buffer_.selectedRange(); }
  void setSelectedRange(const fnd::Range& range);
  [[nodiscard]] const std::optional<fnd::Range>& markedTextRange() const { return buffer_.markedRange(); }
  // The text as drawn: bullets for secure entry.
  [[nodiscard]] QString displayText() const;
  // Where drawRect puts the glyphs of the text (or of the placeholder when empty), in the bounds' coordinates;
  // empty when nothing is inked.
  [[nodiscard]] Rect textInkBounds() const;
  // Where the caret is drawn, in the field's coordinates.
  [[nodiscard]] Rect caretRect() const;
  // Whether the caret is drawn now: while editing with nothing selected, in the blink's shown half.
  [[nodiscard]] bool isCaretVisible() const;
  [[nodiscard]] bool isClearButtonShown() const;
  // A finger on the clear button.
  void tapClearButton();

  // Rectangles that subclasses move.
  [[nodiscard]] virtual Rect borderRectForBounds(const Rect& bounds) const { return bounds; }
  [[nodiscard]] virtual Rect textRectForBounds(const Rect& bounds) const;
  [[nodiscard]] virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
  [[nodiscard]] virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
  [[nodiscard]] virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
  [[nodiscard]] virtual Rect leftViewRectForBounds(const Rect& bounds) const;
  [[nodiscard]] virtual Rect rightViewRectForBounds(const Rect& bounds) const;
  virtual void drawPlaceholderInRect(const Rect& rect);
  virtual void drawTextInRect(const Rect& rect);

  // Responder.
  [[nodiscard]] bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // TextInput.
  [[nodiscard]] bool hasText() const override { return !buffer_.text().isEmpty(); }
  void insertText(const QString& text) override;
  void deleteBackward() override;
  void setMarkedText(const QString& text) override;
  void unmarkText() override;
  void returnKeyPressed() override;
  void moveCaret(int direction) override;
  [[nodiscard]] bool isReturnKeyEnabled() const override { return !returnAuto_ || hasText(); }

  // The edit menu's commands, as a text view's but select all for select; a secure field gives nothing away (no
  // cut, no copy).
  [[nodiscard]] bool canPerformAction(EditAction action, const EditMenu* sender) const override;
  void cut(const EditMenu* sender) override;
  void copy(const EditMenu* sender) override;
  void paste(const EditMenu* sender) override;
  void select(const EditMenu* sender) override;
  void selectAll(const EditMenu* sender) override;

  // A finger held on the field starts editing and brings up the edit menu; its lift is no tap.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;

 protected:
  // A tap: on the clear button it clears, elsewhere it starts editing.
  void didEndTracking(const Point& p, bool inside) override;

 private:
  void textChanged();
  [[nodiscard]] bool shows(TextFieldViewMode mode) const;
  bool change(const fnd::Range& range, const QString& text);

  std::weak_ptr<TextFieldDelegate> delegate_;
  TextInputBuffer buffer_;
  QString placeholder_;
  Color placeholderColor_ = Color::colorWithWhite(0.7);
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  View::Ptr leftView_;
  View::Ptr rightView_;
  TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
  TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearsOnBeginEditing_ = false;
  bool secure_ = false;
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
  TextAutocapitalizationType autocapitalization_ = TextAutocapitalizationType::Sentences;
  bool returnAuto_ = false;
  View::Ptr inputView_;
  View::Ptr accessoryView_;
  bool editing_ = false;
  TextInputCaret caret_;
  TextPress press_;
};

}  // namespace ui
