/*
 * Wraps a text view in a box that grows with its text between a minimum and a maximum height, and
 * scrolls beyond that. Typing arrives through textViewDidChange() and code through setText(); both
 * lead to changeHandling(), which measures the text, resizes the box and informs the delegate.
 * Line limits become heights by measuring sample text in the same text view, so they depend on the
 * current font and width. The other text view callbacks pass on to the delegate, and editing is
 * allowed when there is none.
 */
#include "Libraries/input-bar/UIExpandingTextView.h"

#include "Classes/notes/helpers/KREmotionManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Geometry/AutoresizingMask.h"
#include "Platform/UI/Text/StringDrawing.h"

#include <algorithm>

UIExpandingTextView::Ptr UIExpandingTextView::create(const ui::Rect& frame) {
  Ptr view(new UIExpandingTextView());
  view->setFrame(frame);
  view->build();
  return view;
}

void UIExpandingTextView::build() {
  const double w = bounds().width();
  const double h = bounds().height();
  setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  background_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, w, h});
  const auto box = ui::Image::named(QStringLiteral("input_box"));
  background_->setImage(box ? box->resizableImageWithCapInsets({13, 13, 13, 13}, ui::ImageResizingMode::Stretch)
                            : nullptr);
  background_->setContentMode(ui::ContentMode::ScaleToFill);
  background_->setClipsToBounds(true);
  background_->setUserInteractionEnabled(true);
  background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

  internalTextView_ = std::make_shared<KRTextView>(background_->bounds());
  internalTextView_->setText(QStringLiteral("-"));
  internalTextView_->setOpaque(false);
  internalTextView_->setBackgroundColor(ui::Color::clear());
  internalTextView_->setShowsHorizontalScrollIndicator(false);
  internalTextView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  internalTextView_->setEnablesReturnKeyAutomatically(true);
  // The codes show as text; a tap or the arrows never split one, so none is sent broken.
  internalTextView_->setWholeUnitPattern(KREmotionManager::wholeCodePattern());
  internalTextView_->setDelegate(std::static_pointer_cast<UIExpandingTextView>(sharedView()));

  placeholderLabel_ = std::make_shared<ui::Label>(ui::Rect{4, 0, w - 8, h});
  placeholderLabel_->setFont(internalTextView_->font());
  placeholderLabel_->setBackgroundColor(ui::Color::clear());
  placeholderLabel_->setTextColor(ui::Color::gray());
  placeholderLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);

  // Added before the text view, so it lies behind it and shows through the clear background.
  background_->addSubview(placeholderLabel_);
  background_->addSubview(internalTextView_);
  addSubview(background_);

  // The order matters: heights are measured in this font, and setting the maximum can run
  // changeHandling(), which already reads the minimum.
  setFont(ui::Font::systemFontOfSize(15));
  minimumNumberOfLines_ = 1;
  minimumHeight_ = measureLines(1);
  setMaximumNumberOfLines(5);
  clearText();
  sizeToFit();
}

// Measures at the inner width less 10, with a height large enough not to limit the result. A final
// newline gets a "-" after it so that the new empty line counts, and empty text is measured as a
// space so that it still has the height of one line.
double UIExpandingTextView::measureHeight() const {
  const double width = internalTextView_->bounds().width() - 10;
  QString text = internalTextView_->text();
  if (text.endsWith(u'\n')) text += u'-';
  const ui::Size size = ui::StringDrawing::sizeWithFont(text.isEmpty() ? QStringLiteral(" ") : text,
                                                        internalTextView_->font(), ui::Size{std::max(1.0, width), 1e7});
  return size.height + kMeasurePadding;
}

// Measures a text of the given number of lines without telling anyone.
double UIExpandingTextView::measureLines(int lines) {
  const QString saved = internalTextView_->text();
  // The delegate is this view itself; detached, it does not take the sample text for an edit. The
  // text and the delegate are both put back before returning.
  internalTextView_->setDelegate({});
  // Three lines are measured as "-", "|W|", "|W|"; a count below 1 measures as one line.
  QString probe = QStringLiteral("-");
  for (int i = 1; i < lines; ++i) probe += QStringLiteral("\n|W|");
  internalTextView_->ui::TextView::setText(probe);
  const double height = measureHeight();
  internalTextView_->ui::TextView::setText(saved);
  internalTextView_->setDelegate(std::static_pointer_cast<UIExpandingTextView>(sharedView()));
  return height;
}

// setMaximumHeight() lays out only when the text exceeds the new limit, so a changed limit gets a
// forced pass here as well. The delegate can therefore be called twice for one change.
void UIExpandingTextView::setMaximumNumberOfLines(int lines) {
  const double old = maximumHeight_;
  setMaximumHeight(measureLines(lines));
  maximumNumberOfLines_ = lines;
  if (maximumHeight_ != old) {
    forceSizeUpdate_ = true;
    changeHandling();
  }
}

// Only records the limit; the box takes it up at the next changeHandling() or, when empty, at
// sizeToFit().
void UIExpandingTextView::setMinimumNumberOfLines(int lines) {
  minimumHeight_ = measureLines(lines);
  minimumNumberOfLines_ = lines;
}

void UIExpandingTextView::setMaximumHeight(double height) {
  if (height == maximumHeight_) return;
  maximumHeight_ = height;
  if (maximumHeight_ < measureHeight()) {
    forceSizeUpdate_ = true;
    changeHandling();
  }
}

void UIExpandingTextView::setFont(const ui::Font& font) {
  internalTextView_->setFont(font);
  placeholderLabel_->setFont(font);
  // The limits are kept as line counts but applied in points, so a new font means measuring both
  // again. The test skips this until a maximum exists.
  if (maximumHeight_ > 0) {
    setMaximumNumberOfLines(maximumNumberOfLines_);
    setMinimumNumberOfLines(minimumNumberOfLines_);
  }
}

void UIExpandingTextView::setPlaceholder(const QString& placeholder) {
  placeholder_ = placeholder;
  placeholderLabel_->setText(placeholder);
}

void UIExpandingTextView::setText(const QString& text) {
  internalTextView_->ui::TextView::setText(text);
  changeHandling();
}

void UIExpandingTextView::clearText() {
  setText(QString());
  changeHandling();
}

// Acts only on an empty view, bringing it to the minimum height; with text the height is left to
// changeHandling().
void UIExpandingTextView::sizeToFit() {
  if (!hasText()) {
    const ui::Rect f = frame();
    setFrame({f.minX(), f.minY(), f.width(), minimumHeight_});
  }
}

// The inner text view is the one being edited, so its answer is the one returned.
bool UIExpandingTextView::resignFirstResponder() {
  ui::View::resignFirstResponder();
  return internalTextView_->resignFirstResponder();
}

void UIExpandingTextView::changeHandling() {
  placeholderLabel_->setAlpha(hasText() ? 0 : 1);
  const double measured = measureHeight();
  double h = measured < minimumHeight_ || !hasText() ? minimumHeight_ : measured;
  // The maximum has the last word. With limits of 30 and 100, a measured 64 stays 64 and 140
  // becomes 100.
  h = std::min(h, maximumHeight_);
  const auto delegate = delegate_.lock();
  // The flag forces a pass even when the height is unchanged, as after a change of limits.
  if (internalTextView_->frame().height() != h || forceSizeUpdate_) {
    forceSizeUpdate_ = false;
    // The box gets one point more than the clamped height, so 64 becomes 65. The scroll test below
    // uses the raised value: with a maximum of 100, scrolling starts from a clamped height of 99.
    h += 1;
    // Sent before the frame changes, so the owner can make room for the new height.
    if (delegate) delegate->expandingTextViewWillChangeHeight(*this, h);
    if (h >= maximumHeight_) {
      // The indicators flash only when scrolling is switched on, not at each further keystroke.
      if (!internalTextView_->isScrollEnabled()) {
        internalTextView_->setScrollEnabled(true);
        internalTextView_->flashScrollIndicators();
      }
    } else {
      internalTextView_->setScrollEnabled(false);
    }
    const ui::Rect f = frame();
    const double height = h;
    const auto self = std::static_pointer_cast<UIExpandingTextView>(sharedView());
    if (animateHeightChange_) {
      // The end of the animation may come after the view is gone, so it is held weakly there.
      // growDidStop() then reports the height, which the branch without animation does at once.
      std::weak_ptr<UIExpandingTextView> weak = self;
      ui::ViewAnimation::animateWithDuration(
          0.1, 0, ui::ViewAnimationOptionBeginFromCurrentState,
          [self, f, height] { self->setFrame({f.minX(), f.minY(), f.width(), height}); },
          [weak](bool) {
            if (auto view = weak.lock()) view->growDidStop();
          });
    } else {
      setFrame({f.minX(), f.minY(), f.width(), height});
      if (delegate) delegate->expandingTextViewDidChangeHeight(*this, height);
    }
  }
  // Sent on each pass, whether or not the height changed.
  if (delegate) delegate->expandingTextViewDidChange(*this);
  if (hasText() && measured > maximumHeight_) {
    // Brings the end of the text into view: 140 measured in a visible height of 101 scrolls to 39.
    internalTextView_->setContentOffset({0, measured - internalTextView_->bounds().height()}, false);
  }
}

void UIExpandingTextView::growDidStop() {
  if (auto delegate = delegate_.lock()) delegate->expandingTextViewDidChangeHeight(*this, frame().height());
}

void UIExpandingTextView::expandDeleteBackwardWithTextView(ui::TextView& textView) {
  // The text view keeps the codes whole (its whole-unit pattern), so its own backspace takes a code at once, and
  // a selection, when there is one, rather than what lies before it.
  textView.deleteBackward();
}

bool UIExpandingTextView::textViewShouldBeginEditing(ui::TextView&) {
  const auto delegate = delegate_.lock();
  return !delegate || delegate->expandingTextViewShouldBeginEditing(*this);
}

bool UIExpandingTextView::textViewShouldEndEditing(ui::TextView&) {
  const auto delegate = delegate_.lock();
  return !delegate || delegate->expandingTextViewShouldEndEditing(*this);
}

void UIExpandingTextView::textViewDidBeginEditing(ui::TextView&) {
  if (auto delegate = delegate_.lock()) delegate->expandingTextViewDidBeginEditing(*this);
}

void UIExpandingTextView::textViewDidEndEditing(ui::TextView&) {
  if (auto delegate = delegate_.lock()) delegate->expandingTextViewDidEndEditing(*this);
}

bool UIExpandingTextView::shouldChangeTextInRange(ui::TextView&, const fnd::Range& range, const QString& text) {
  // A removal (backspace, cut) takes exactly the range it names: the text view has already widened it to whole
  // codes.
  if (text.isEmpty()) return range.length > 0;
  const auto delegate = delegate_.lock();
  // With this flag set the delegate decides on every insertion, a newline included, and
  // expandingTextViewShouldReturn() is not asked.
  if (enableTextReplace_) return !delegate || delegate->expandingTextViewShouldChangeTextInRange(*this, range, text);
  // Matches only a lone newline; pasted text that merely contains one goes in as it is. An answer
  // of true keeps the newline out of the text, while false or no answer lets it in.
  if (text == u"\n" && delegate) {
    if (const auto answer = delegate->expandingTextViewShouldReturn(*this); answer && *answer) {
      if (autoResignFirstResponder_) internalTextView_->resignFirstResponder();
      return false;
    }
  }
  return true;
}

void UIExpandingTextView::textViewDidChange(ui::TextView&) { changeHandling(); }

void UIExpandingTextView::textViewDidChangeSelection(ui::TextView&) {
  if (auto delegate = delegate_.lock()) delegate->expandingTextViewDidChangeSelection(*this);
}
