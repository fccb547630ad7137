#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Input/StandardEditActions.h"
#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Input/TextInputBuffer.h"
#include "Platform/UI/Input/TextInputCaret.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Text/TextStyle.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>

namespace ui {

class DrawingContext;
class TextMetrics;
class TextView;

inline const QString TextViewTextDidBeginEditingNotification =
    QStringLiteral("UITextViewTextDidBeginEditingNotification");
inline const QString TextViewTextDidChangeNotification = QStringLiteral("UITextViewTextDidChangeNotification");
inline const QString TextViewTextDidEndEditingNotification = QStringLiteral("UITextViewTextDidEndEditingNotification");

class TextViewDelegate : public ScrollViewDelegate {
 public:
  [[nodiscard]] virtual bool textViewShouldBeginEditing(TextView& textView) { return true; }
  virtual void textViewDidBeginEditing(TextView& textView) {}
  [[nodiscard]] virtual bool textViewShouldEndEditing(TextView& textView) { return true; }
  virtual void textViewDidEndEditing(TextView& textView) {}
  [[nodiscard]] virtual bool shouldChangeTextInRange(TextView& textView, const fnd::Range& range, const QString& text) {
    return true;
  }
  virtual void textViewDidChange(TextView& textView) {}
  virtual void textViewDidChangeSelection(TextView& textView) {}
};

// Multi-line editable text that wraps at its width and scrolls (or not) when taller than its bounds. The
// caret stays in view while typing. A custom input view can stand in for the keyboard and be swapped while
// editing with reloadInputViews.
class TextView : public ScrollView, public TextInput, public StandardEditActions {
 public:
  using Ptr = std::shared_ptr<TextView>;

  static constexpr double LineFragmentPadding = 5;

  TextView();
  explicit TextView(const Rect& frame);

  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
  [[nodiscard]] std::shared_ptr<TextViewDelegate> textViewDelegate() const { return delegate_.lock(); }

  [[nodiscard]] const QString& text() const { return buffer_.text(); }
  // By code: no delegate call.
  void setText(const QString& text);
  [[nodiscard]] const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(const AttributedString& text);
  [[nodiscard]] const Font& font() const { return font_; }
  void setFont(const Font& font);
  [[nodiscard]] const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  [[nodiscard]] TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] const EdgeInsets& textContainerInset() const { return containerInset_; }
  void setTextContainerInset(const EdgeInsets& insets);
  [[nodiscard]] bool isEditable() const { return editable_; }
  void setEditable(bool on);
  [[nodiscard]] bool isCaretHidden() const { return caretHidden_; }
  void setCaretHidden(bool hidden);
  [[nodiscard]] const QString& placeholder() const { return placeholder_; }
  void setPlaceholder(const QString& text);
  [[nodiscard]] const Color& placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const Color& color);
  [[nodiscard]] KeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
  [[nodiscard]] ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  [[nodiscard]] TextAutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(TextAutocorrectionType type) { autocorrection_ = type; }
  [[nodiscard]] bool enablesReturnKeyAutomatically() const { return returnAuto_; }
  void setEnablesReturnKeyAutomatically(bool on);
  // Pieces of the text matching the pattern (codes that stand for pictures) are kept whole: a tap, a hold or the
  // arrow keys never put the caret inside one, a selection takes it whole and one backspace removes it.
  void setWholeUnitPattern(const QRegularExpression& pattern) { buffer_.setWholeUnitPattern(pattern); }
  [[nodiscard]] const View::Ptr& inputView() const { return inputView_; }
  void setInputView(View::Ptr view) { inputView_ = std::move(view); }
  [[nodiscard]] const View::Ptr& inputAccessoryView() const { return accessoryView_; }
  void setInputAccessoryView(View::Ptr view) { accessoryView_ = std::move(view); }
  // Swaps the keyboard for the current input view (or back) while editing.
  void reloadInputViews();

  [[nodiscard]] bool isEditing() const { return editing_; }
  [[nodiscard]] const fnd::Range& selectedRange() const { return buffer_.selectedRange(); }
  void setSelectedRange(const fnd::Range& range);
  [[nodiscard]] const std::optional<fnd::Range>& markedTextRange() const { return buffer_.markedRange(); }
  // In content coordinates.
  [[nodiscard]] Rect caretRect();
  // Where a range is highlighted, one rectangle per line, in content coordinates: a line the range runs past
  // is highlighted to the container's right edge, and a line it comes from starts at the left edge.
  [[nodiscard]] std::vector<Rect> selectionRectsForRange(const fnd::Range& range) const;
  // The selection's highlight colour, drawn behind the glyphs while editing.
  [[nodiscard]] static Color selectionHighlightColor() { return Color::fromHex(0x007AFF, 0.2); }
  // Whether the caret is drawn now: while editing with nothing selected, in the blink's shown half.
  [[nodiscard]] bool isCaretVisible() const;
  // Height the text needs at the current width, with the container insets.
  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void scrollRangeToVisible(const fnd::Range& range);

  [[nodiscard]] bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  [[nodiscard]] bool hasText() const override { return !buffer_.text().isEmpty(); }
  void insertText(const QString& text) override;
  void deleteBackward() override;
  void setMarkedText(const QString& text) override;
  void unmarkText() override;
  // A newline through the usual change path (the delegate can take it as "send").
  void returnKeyPressed() override;
  void moveCaret(int direction) override;
  [[nodiscard]] bool isReturnKeyEnabled() const override { return !returnAuto_ || hasText(); }

  // The edit menu's commands: select and select all with text and no selection, copy with a selection, cut
  // with a selection and paste with text on the pasteboard where the text is editable.
  [[nodiscard]] bool canPerformAction(EditAction action, const EditMenu* sender) const override;
  void cut(const EditMenu* sender) override;
  void copy(const EditMenu* sender) override;
  void paste(const EditMenu* sender) override;
  // The word at the caret (or the one just before it).
  void select(const EditMenu* sender) override;
  void selectAll(const EditMenu* sender) override;

  // The text position nearest a point of the content: a cluster boundary of the line at that height.
  [[nodiscard]] qsizetype closestPositionToPoint(const Point& point) const;

  // A tap on an editable text view starts editing with the caret where the finger was; a finger held there
  // brings up the edit menu too; its touches stay here.
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;

 protected:
  // The view draws only the lines its bounds show, so a new offset draws again.
  void contentOffsetDidChange() override;

 private:
  [[nodiscard]] TextLayout makeLayout(double width, const TextLayout* previous = nullptr) const;
  // The layout at a width, kept until the text, its style, the width or the metrics change: one keystroke asks
  // for it to size the content, to place the caret and to draw.
  [[nodiscard]] std::shared_ptr<const TextLayout> layoutFor(double width) const;
  void styleChanged() { ++styleRevision_; }
  struct LineSpan {
    const TextLayout::Line* line;
    int start;
    int end;  // the newline after it is not included
  };
  [[nodiscard]] std::vector<LineSpan> lineSpans(const TextLayout& layout) const;
  // From the left of the text container to a cluster boundary of a line, alignment counted.
  [[nodiscard]] double xInLine(const TextLayout& layout, const LineSpan& span, int index) const;
  [[nodiscard]] double textWidth(double boundsWidth) const;
  // The text's glyphs within the bounds, from the bitmap of the last drawing with only the bands of lines that
  // changed since painted again.
  void drawText(DrawingContext& ctx, const Rect& area);
  void relayout();
  void textChanged();
  bool change(const fnd::Range& range, const QString& text);
  void selectionChanged();

  std::weak_ptr<TextViewDelegate> delegate_;
  TextInputBuffer buffer_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::systemFontOfSize(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Left;
  EdgeInsets containerInset_{8, 0, 8, 0};
  bool editable_ = true;
  bool caretHidden_ = false;
  QString placeholder_;
  Color placeholderColor_ = Color::colorWithWhite(0.7);
  KeyboardType keyboardType_ = KeyboardType::Default;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  TextAutocorrectionType autocorrection_ = TextAutocorrectionType::Default;
  bool returnAuto_ = false;
  View::Ptr inputView_;
  View::Ptr accessoryView_;
  bool editing_ = false;
  TextInputCaret caret_;
  TextPress press_;
  struct LayoutCache {
    QString text;
    double maxWidth = -1;
    const TextMetrics* metrics = nullptr;
    std::uint64_t styleRevision = 0;
    std::shared_ptr<const TextLayout> layout;
  };
  mutable LayoutCache layoutCache_;
  struct DrawnLine {
    double top = 0;
    double height = 0;
    double baseline = 0;
    double width = 0;
    QString text;
    bool operator==(const DrawnLine&) const = default;
  };
  struct DrawnText {
    QImage image;
    Rect bounds;
    Rect area;
    double scale = 0;
    const TextMetrics* metrics = nullptr;
    std::uint64_t styleRevision = 0;
    std::vector<DrawnLine> lines;
  };
  DrawnText drawn_;
  std::uint64_t styleRevision_ = 0;
};

}  // namespace ui
