#pragma once

#include "Classes/shell/widgets/KRTextView.h"
#include "Platform/Foundation/Range.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <memory>
#include <optional>

class UIExpandingTextView;

// What the growing text view tells its owner. Questions answer nullopt when the owner has no opinion.
class UIExpandingTextViewDelegate {
 public:
  virtual ~UIExpandingTextViewDelegate() = default;
  virtual bool expandingTextViewShouldBeginEditing(UIExpandingTextView&) { return true; }
  virtual bool expandingTextViewShouldEndEditing(UIExpandingTextView&) { return true; }
  virtual void expandingTextViewDidBeginEditing(UIExpandingTextView&) {}
  virtual void expandingTextViewDidEndEditing(UIExpandingTextView&) {}
  virtual bool expandingTextViewShouldChangeTextInRange(UIExpandingTextView&, const fnd::Range&, const QString&) {
    return true;
  }
  virtual void expandingTextViewDidChange(UIExpandingTextView&) {}
  virtual void expandingTextViewWillChangeHeight(UIExpandingTextView&, double) {}
  virtual void expandingTextViewDidChangeHeight(UIExpandingTextView&, double) {}
  virtual void expandingTextViewDidChangeSelection(UIExpandingTextView&) {}
  // nullopt: the newline goes into the text.
  virtual std::optional<bool> expandingTextViewShouldReturn(UIExpandingTextView&) { return std::nullopt; }
};

// The input bar's text field: grows by whole lines from one to five (by default) as the text grows, then
// scrolls; a grey placeholder while empty; return may send (asking the delegate); an emoticon token
// "[/name]" of one to three ideographs goes with one delete. Every height step carries one point more than the
// measured height and is reported before and after.
class UIExpandingTextView : public ui::View, public ui::TextViewDelegate {
 public:
  using Ptr = std::shared_ptr<UIExpandingTextView>;
  static constexpr double kMeasurePadding = 16;

  [[nodiscard]] static Ptr create(const ui::Rect& frame);

  void setDelegate(std::weak_ptr<UIExpandingTextViewDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::shared_ptr<KRTextView>& internalTextView() const { return internalTextView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& textViewBackgroundImage() const { return background_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& placeholderLabel() const { return placeholderLabel_; }

  [[nodiscard]] QString text() const { return internalTextView_->text(); }
  void setText(const QString& text);
  void clearText();
  [[nodiscard]] bool hasText() const { return !internalTextView_->text().isEmpty(); }
  void setFont(const ui::Font& font);
  void setPlaceholder(const QString& placeholder);
  [[nodiscard]] const QString& placeholder() const { return placeholder_; }
  [[nodiscard]] fnd::Range selectedRange() const { return internalTextView_->selectedRange(); }
  void setSelectedRange(const fnd::Range& range) { internalTextView_->setSelectedRange(range); }
  void setReturnKeyType(ui::ReturnKeyType type) { internalTextView_->setReturnKeyType(type); }

  [[nodiscard]] bool enableTextReplace() const { return enableTextReplace_; }
  void setEnableTextReplace(bool on) { enableTextReplace_ = on; }
  [[nodiscard]] bool autoResignFirstResponder() const { return autoResignFirstResponder_; }
  void setAutoResignFirstResponder(bool on) { autoResignFirstResponder_ = on; }
  [[nodiscard]] bool animateHeightChange() const { return animateHeightChange_; }
  void setAnimateHeightChange(bool on) { animateHeightChange_ = on; }

  [[nodiscard]] int maximumNumberOfLines() const { return maximumNumberOfLines_; }
  void setMaximumNumberOfLines(int lines);
  [[nodiscard]] int minimumNumberOfLines() const { return minimumNumberOfLines_; }
  void setMinimumNumberOfLines(int lines);
  [[nodiscard]] double maximumHeight() const { return maximumHeight_; }
  void setMaximumHeight(double height);
  [[nodiscard]] double minimumHeight() const { return minimumHeight_; }

  // The text's height at the inner width less 10, plus 16; a trailing newline counts as a line.
  [[nodiscard]] double measureHeight() const;
  void sizeToFit();
  // The emoticon page's delete key: the selection, else the emoticon token that ends at the caret, else one
  // character.
  void expandDeleteBackwardWithTextView(ui::TextView& textView);

  [[nodiscard]] bool isFirstResponder() const { return internalTextView_->isFirstResponder(); }
  bool becomeFirstResponder() override { return internalTextView_->becomeFirstResponder(); }
  bool resignFirstResponder() override;
  void reloadInputViews() { internalTextView_->reloadInputViews(); }

  // The inner text view's side.
  bool textViewShouldBeginEditing(ui::TextView& textView) override;
  bool textViewShouldEndEditing(ui::TextView& textView) override;
  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidEndEditing(ui::TextView& textView) override;
  bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range, const QString& text) override;
  void textViewDidChange(ui::TextView& textView) override;
  void textViewDidChangeSelection(ui::TextView& textView) override;

 private:
  UIExpandingTextView() = default;
  void build();
  double measureLines(int lines);
  void changeHandling();
  void growDidStop();

  std::weak_ptr<UIExpandingTextViewDelegate> delegate_;
  std::shared_ptr<KRTextView> internalTextView_;
  std::shared_ptr<ui::ImageView> background_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  QString placeholder_;
  bool enableTextReplace_ = false;
  bool autoResignFirstResponder_ = true;
  bool animateHeightChange_ = true;
  bool forceSizeUpdate_ = false;
  int maximumNumberOfLines_ = 5;
  int minimumNumberOfLines_ = 1;
  double maximumHeight_ = 0;
  double minimumHeight_ = 0;
};
