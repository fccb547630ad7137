#pragma once

#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Text/DrawnText.h"

#include <optional>

namespace ui {

class AutocompleteTextField;

// Gives the rest of a word for what has been typed so far.
class AutocompleteDataSource {
 public:
  virtual ~AutocompleteDataSource() = default;
  [[nodiscard]] virtual QString completionForPrefix(AutocompleteTextField& textField, const QString& prefix,
                                                    bool ignoreCase) = 0;
};

// A text field that asks its completion source for a suggestion whenever its text changes and shows the
// suggested rest in grey right after the typed text. Return, or moving the caret to the end, accepts it.
class AutocompleteTextField : public TextField, public DrawsText {
 public:
  using Ptr = std::shared_ptr<AutocompleteTextField>;

  AutocompleteTextField();
  explicit AutocompleteTextField(const Rect& frame);

  // Subclasses set themselves up here (their own completion source, lists); called once, before first use.
  virtual void setupAutocompleteTextField() {}

  void setAutocompleteDataSource(std::weak_ptr<AutocompleteDataSource> source);
  [[nodiscard]] bool ignoreCase() const { return ignoreCase_; }
  void setIgnoreCase(bool on) { ignoreCase_ = on; }
  [[nodiscard]] const Color& completionColor() const { return completionColor_; }
  void setCompletionColor(const Color& color);
  [[nodiscard]] const QString& autocompleteString() const { return suggestion_; }
  // The text with the suggestion taken in.
  void acceptSuggestion();

  void insertText(const QString& text) override;
  void deleteBackward() override;
  void setMarkedText(const QString& text) override;
  void returnKeyPressed() override;
  void moveCaret(int direction) override;
  bool resignFirstResponder() override;
  void drawTextInRect(const Rect& rect) override;
  // The suggestion; the typed text is checked as any field's.
  [[nodiscard]] std::vector<DrawnText> drawnTexts() override;
  void layoutSubviews() override;

 private:
  // The suggested rest, clipped at the field's end, right after the text typed into `rect`.
  [[nodiscard]] std::optional<DrawnText> suggestionInRect(const Rect& rect) const;
  void refresh();
  void ensureSetUp();

  std::weak_ptr<AutocompleteDataSource> source_;
  bool ignoreCase_ = true;
  Color completionColor_ = Color::colorWithWhite(0.6);
  QString suggestion_;
  bool setUp_ = false;
};

}  // namespace ui
