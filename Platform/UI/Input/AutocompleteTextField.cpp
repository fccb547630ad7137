/*
 * Keeps a suggested ending beside the typed text without making it part of that text. Edits go to
 * TextField first and then through refresh(), which asks the source again and redraws only if the
 * answer changed. Accepting inserts the suggestion as ordinary text, while losing focus discards
 * it. Drawing and drawnTexts() share one layout calculation, so both report the same place.
 */
#include "Platform/UI/Input/AutocompleteTextField.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>

namespace ui {

AutocompleteTextField::AutocompleteTextField() : AutocompleteTextField(Rect()) {}

AutocompleteTextField::AutocompleteTextField(const Rect& frame) : TextField(frame) {}

// Setup waits for first use because a virtual call from the constructor would not reach a
// subclass. The flag is set before the hook, since a hook that sets the data source comes back
// here through refresh().
void AutocompleteTextField::ensureSetUp() {
  if (!setUp_) {
    setUp_ = true;
    setupAutocompleteTextField();
  }
}

void AutocompleteTextField::setAutocompleteDataSource(std::weak_ptr<AutocompleteDataSource> source) {
  source_ = std::move(source);
  refresh();
}

void AutocompleteTextField::setCompletionColor(const Color& color) {
  if (!changeValue(completionColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void AutocompleteTextField::refresh() {
  ensureSetUp();
  QString next;
  // No completion is requested while marked text is still being composed, or for an empty field;
  // next then stays empty and clears an old suggestion.
  if (!markedTextRange() && hasText()) {
    if (auto source = source_.lock()) {
      next = source->completionForPrefix(*this, text(), ignoreCase_);
    }
  }
  if (next != suggestion_) {
    suggestion_ = next;
    setNeedsDisplay();
  }
}

void AutocompleteTextField::acceptSuggestion() {
  if (suggestion_.isEmpty()) {
    return;
  }
  // Copied before clearing, as the text is still needed for the insertion. The caret goes to the
  // end first, because the suggestion continues the whole text, wherever the caret was.
  const QString rest = suggestion_;
  suggestion_.clear();
  setSelectedRange({text().size(), 0});
  TextField::insertText(rest);
  refresh();
}

void AutocompleteTextField::insertText(const QString& text) {
  TextField::insertText(text);
  refresh();
}

void AutocompleteTextField::deleteBackward() {
  TextField::deleteBackward();
  refresh();
}

void AutocompleteTextField::setMarkedText(const QString& text) {
  TextField::setMarkedText(text);
  refresh();
}

void AutocompleteTextField::returnKeyPressed() {
  // Accepting comes first so that the base class handles Return with the completed text.
  acceptSuggestion();
  TextField::returnKeyPressed();
}

void AutocompleteTextField::moveCaret(int direction) {
  // Only a forward move from the very end accepts; anywhere else the caret moves as usual.
  if (direction > 0 && selectedRange().location == text().size() && !suggestion_.isEmpty()) {
    acceptSuggestion();
    return;
  }
  TextField::moveCaret(direction);
}

bool AutocompleteTextField::resignFirstResponder() {
  // If the base class refuses to give up focus, the suggestion stays.
  const bool resigned = TextField::resignFirstResponder();
  if (resigned && !suggestion_.isEmpty()) {
    suggestion_.clear();
    setNeedsDisplay();
  }
  return resigned;
}

void AutocompleteTextField::layoutSubviews() {
  ensureSetUp();
  TextField::layoutSubviews();
}

std::optional<DrawnText> AutocompleteTextField::suggestionInRect(const Rect& rect) const {
  if (suggestion_.isEmpty() || isSecureTextEntry()) {
    return std::nullopt;
  }
  const auto& metrics = TextMetrics::current();
  const double typed = metrics.width(displayText(), font());
  const double h = metrics.lineHeight(font());
  // In a rect 200 wide starting at x 10, typed text 60 wide puts the suggestion at x 70 with 140
  // left. Typed text wider than the rect leaves a width of 0, not a negative one.
  return DrawnText::inRect(
      suggestion_, {rect.minX() + typed, rect.minY() + (rect.height() - h) / 2, std::max(0.0, rect.width() - typed), h},
      font(), completionColor_, LineBreakMode::Clip, TextAlignment::Left);
}

void AutocompleteTextField::drawTextInRect(const Rect& rect) {
  TextField::drawTextInRect(rect);
  auto* ctx = DrawingContext::current();
  const auto suggestion = suggestionInRect(rect);
  if (ctx && suggestion) {
    suggestion->draw(*ctx);
  }
}

std::vector<DrawnText> AutocompleteTextField::drawnTexts() {
  if (!hasText()) {
    return {};
  }
  // The rectangle TextField::drawRect hands to drawTextInRect.
  const Rect b = bounds();
  const auto suggestion = suggestionInRect(isEditing() ? editingRectForBounds(b) : textRectForBounds(b));
  if (!suggestion) {
    return {};
  }
  return {*suggestion};
}

}  // namespace ui
